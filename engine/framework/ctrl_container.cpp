// ActiveX control site and the CWnd members that use it.
#include "ctrl_container.h"

#include <olectl.h>

#include "app.h"
#include "wnd.h"
#include "win32/handles.h"

namespace {
// Clears the caller's pointer before calling Release, so code re-entered from Release finds null
// instead of an interface that is going away.
template <class T> void ReleaseInto(T*& p) {
  if (p) {
    T* q = p;
    p = nullptr;
    q->Release();
  }
}

// The size of r in HIMETRIC at the resolution of wnd's DC; false without a DC.
bool HimetricSize(HWND wnd, const RECT& r, SIZEL* size) {
  WindowDC dc(wnd);
  if (!dc.Get()) return false;
  // HIMETRIC counts 2540 units to the inch. At 96 pixels per inch a width of 192 gives 192 * 2540
  // / 96 = 5080. MulDiv keeps the product in 64 bits and rounds the quotient.
  size->cx = ::MulDiv(r.right - r.left, 2540, ::GetDeviceCaps(dc.Get(), LOGPIXELSX));
  size->cy = ::MulDiv(r.bottom - r.top, 2540, ::GetDeviceCaps(dc.Get(), LOGPIXELSY));
  return true;
}
}  // namespace

// The count starts at 1, a reference owned by whoever called new. No COM object exists until
// CreateControl.
COleControlSite::COleControlSite(HWND parent, const RECT& rect)
    : m_refs(1), m_hWndParent(parent), m_rect(rect), m_hWndCtrl(nullptr), m_object(nullptr),
      m_inPlace(nullptr), m_dispatch(nullptr) {}

// Reached from Release with the count at 0. Close raises it to 1 and lowers it again by hand, so
// the object is not deleted twice. After an earlier Close there is nothing left to let go of.
COleControlSite::~COleControlSite() { Close(); }

// Creates the object, gives it its site and initial state, sizes it, activates it and takes its
// window. A failed CoCreateInstance leaves nothing to undo; a failure after activation goes
// through Close.
BOOL COleControlSite::CreateControl(REFCLSID clsid) {
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&m_object))))
    return FALSE;
  // A control that asks for its site first (as the Flash control does) reads
  // ambient properties while it initialises.
  DWORD misc = 0;
  // A control that cannot report its status is treated as having no flags, so it gets its site
  // after InitNew.
  if (FAILED(m_object->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
  const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
  if (siteFirst) m_object->SetClientSite(static_cast<IOleClientSite*>(this));
  IPersistStreamInit* persist = nullptr;
  // Initialising is optional: a control without this interface simply skips the step, and the
  // result of InitNew does not stop creation.
  if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
    persist->InitNew();
    persist->Release();
  }
  if (!siteFirst) m_object->SetClientSite(static_cast<IOleClientSite*>(this));
  // The extent in HIMETRIC, for controls that size themselves from it.
  SIZEL size;
  if (HimetricSize(m_hWndParent, m_rect, &size)) m_object->SetExtent(DVASPECT_CONTENT, &size);
  m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                   m_hWndParent, &m_rect);
  // OnInPlaceActivate normally fetches this interface while DoVerb is still running. The query
  // here covers a control that did not make that call.
  if (!m_inPlace) m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlace));
  HWND ctrl = nullptr;
  // Success is judged by a live window, not by DoVerb's result. A control that activates without a
  // window of its own is therefore rejected, because CWnd needs a handle to attach to.
  if (!m_inPlace || FAILED(m_inPlace->GetWindow(&ctrl)) || !ctrl || !::IsWindow(ctrl)) {
    Close();
    return FALSE;
  }
  m_hWndCtrl = ctrl;
  // A control without IDispatch still counts as created; m_dispatch stays null and the Invoke
  // helper then answers E_UNEXPECTED.
  m_object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_dispatch));
  return TRUE;
}

// Calls one member of the control with no argument or exactly one. A returned value is discarded,
// so callers learn only the HRESULT. The argument remains the caller's to clear.
HRESULT COleControlSite::Invoke(DISPID dispid, WORD flags, VARIANT* arg) {
  if (!m_dispatch) return E_UNEXPECTED;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {};
  params.rgvarg = arg;
  params.cArgs = arg ? 1 : 0;
  // Automation requires the new value of a property put to be a named argument with the id
  // DISPID_PROPERTYPUT; without it a control may refuse the call.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT result;
  ::VariantInit(&result);
  EXCEPINFO excep = {};
  UINT argErr = 0;
  // A property put has no result to receive. For other calls the result and the exception strings
  // belong to the caller, which is why they are freed below whether or not the call succeeded;
  // both start out empty, and freeing a null string does nothing.
  HRESULT hr = m_dispatch->Invoke(dispid, IID_NULL, 0, flags, &params,
                                  (flags & DISPATCH_PROPERTYPUT) ? nullptr : &result, &excep, &argErr);
  ::VariantClear(&result);
  ::SysFreeString(excep.bstrSource);
  ::SysFreeString(excep.bstrDescription);
  ::SysFreeString(excep.bstrHelpFile);
  return hr;
}

// May be called repeatedly: each interface is tested and set to null as it is dropped. The extra
// reference matters because SetClientSite(nullptr) makes the control release the site, which must
// not delete it halfway through.
void COleControlSite::Close() {
  // Hold this site while the control lets go of it.
  AddRef();
  ReleaseInto(m_dispatch);
  if (m_inPlace) {
    // The order is deactivate, close, then detach the site. The control can still call back into
    // its site while it shuts down, and OLECLOSE_NOSAVE ends it without saving.
    m_inPlace->InPlaceDeactivate();
    ReleaseInto(m_inPlace);
  }
  if (m_object) {
    m_object->Close(OLECLOSE_NOSAVE);
    m_object->SetClientSite(nullptr);
    ReleaseInto(m_object);
  }
  m_hWndCtrl = nullptr;
  --m_refs;  // the matching Release without deleting: the caller owns the last reference
}

// The site inherits IUnknown through several bases, so each cast picks the right vtable. IUnknown
// is answered through IOleClientSite every time, since COM compares that pointer to decide whether
// two interfaces belong to one object.
STDMETHODIMP COleControlSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *out = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *out = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == IID_IDispatch)
    *out = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) COleControlSite::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) COleControlSite::Release() {
  ULONG n = --m_refs;
  // The object is gone after this, so the count is returned from the local copy.
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP COleControlSite::SaveObject() { return S_OK; }
STDMETHODIMP COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
// Tells the control that it is not inside a container it could enumerate; the out pointer is still
// cleared, as COM expects on failure.
STDMETHODIMP COleControlSite::GetContainer(IOleContainer** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP COleControlSite::ShowObject() { return S_OK; }
STDMETHODIMP COleControlSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = m_hWndParent;
  return S_OK;
}
STDMETHODIMP COleControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP COleControlSite::CanInPlaceActivate() { return S_OK; }
// The control calls this from within DoVerb. Fetching the interface now lets OnPosRectChange work
// before CreateControl has resumed.
STDMETHODIMP COleControlSite::OnInPlaceActivate() {
  if (!m_inPlace && m_object)
    m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlace));
  return S_OK;
}
STDMETHODIMP COleControlSite::OnUIActivate() { return S_OK; }
STDMETHODIMP COleControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out carries its own reference, which the control releases.
    AddRef();
  }
  // A null document window means that the frame window serves as the document window too.
  if (doc) *doc = nullptr;
  if (pos) *pos = m_rect;
  if (clip) *clip = m_rect;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = m_hWndParent;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}
STDMETHODIMP COleControlSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::OnUIDeactivate(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP COleControlSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::DeactivateAndUndo() { return E_NOTIMPL; }
// Accepts whatever rectangle the control asks for and hands it back as both position and clip,
// since the control moves its window only when SetObjectRects is called.
STDMETHODIMP COleControlSite::OnPosRectChange(LPCRECT rect) {
  if (rect) m_rect = *rect;
  if (m_inPlace) m_inPlace->SetObjectRects(&m_rect, &m_rect);
  return S_OK;
}

// Refusing border space keeps the control from placing toolbars around the parent window.
STDMETHODIMP COleControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP COleControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP COleControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }
STDMETHODIMP COleControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
STDMETHODIMP COleControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
STDMETHODIMP COleControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP COleControlSite::RemoveMenus(HMENU) { return S_OK; }
STDMETHODIMP COleControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP COleControlSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE says the frame did not use the keystroke, leaving it to the control.
STDMETHODIMP COleControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

STDMETHODIMP COleControlSite::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
STDMETHODIMP COleControlSite::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP COleControlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) {
  // UserMode tells the control that it is running rather than being edited in a designer. The
  // not-found answer to other ids lets it fall back on its own defaults.
  if (dispid == DISPID_AMBIENT_USERMODE && (flags & DISPATCH_PROPERTYGET) && result) {
    ::VariantInit(result);
    result->vt = VT_BOOL;
    // An automation true is -1, not the 1 of a BOOL.
    result->boolVal = VARIANT_TRUE;
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

// ---- CWnd members --------------------------------------------------------

BOOL CWnd::CreateControl(REFCLSID clsid, const char* windowName, DWORD style, const RECT& rect,
                         HWND parent, UINT id) {
  // An object already bound to a window or holding a site is refused, so neither can be
  // overwritten and lost.
  if (m_hWnd || m_pCtrlSite) return FALSE;
  COleControlSite* site = new COleControlSite(parent, rect);
  if (!site) return FALSE;
  if (!site->CreateControl(clsid)) {
    // The failed CreateControl has already let go of the control, so this drops the last reference
    // and deletes the site.
    site->Release();
    return FALSE;
  }
  HWND ctrl = site->ControlWindow();
  // Fails when the control's window is already bound to another CWnd. The site is not stored yet,
  // so it has to be closed here.
  if (!Attach(ctrl)) {
    site->Close();
    site->Release();
    return FALSE;
  }
  // From here the CWnd owns the site's first reference, which CloseControl gives back.
  m_pCtrlSite = site;
  ::SetWindowLongPtrA(ctrl, GWLP_ID, static_cast<LONG_PTR>(id));
  if (windowName && *windowName) ::SetWindowTextA(ctrl, windowName);
  // Of the style, only WS_VISIBLE has an effect, because the control created its own window.
  // SW_SHOWNA shows it without activating it.
  if (style & WS_VISIBLE) ::ShowWindow(ctrl, SW_SHOWNA);
  return TRUE;
}

HRESULT CWnd::InvokeHelper(DISPID dispid, WORD flags, VARIANT* arg) {
  return m_pCtrlSite ? m_pCtrlSite->Invoke(dispid, flags, arg) : E_UNEXPECTED;
}

namespace {
bool s_oleInitialized = false;
void CloseHostedControl(CWnd* wnd) { wnd->CloseControl(); }
void EndOle() {
  ::OleUninitialize();
  s_oleInitialized = false;
}
}  // namespace

// OLE for this thread until the program's exit processing; hosted controls
// are closed with their windows from now on.
BOOL AfxEnableControlContainer() {
  if (!s_oleInitialized) {
    // S_FALSE, meaning that OLE was already initialised on this thread, counts as success too and
    // equally needs a matching OleUninitialize.
    s_oleInitialized = SUCCEEDED(::OleInitialize(nullptr));
    // The exit hook is set only after a success, which keeps the two OLE calls balanced.
    if (s_oleInitialized) AfxSetExitHook(&EndOle);
  }
  AfxSetCloseHook(&CloseHostedControl);
  return s_oleInitialized;
}

// The member is cleared before closing, because destroying the control's window sends messages
// that can lead back here; a nested call then finds nothing to do.
void CWnd::CloseControl() {
  if (!m_pCtrlSite) return;
  COleControlSite* site = m_pCtrlSite;
  m_pCtrlSite = nullptr;
  site->Close();
  site->Release();
}
