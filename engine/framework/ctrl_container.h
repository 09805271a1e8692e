// The ActiveX control container: one COleControlSite per hosted control.
//
// CWnd::CreateControl creates the control by class id (in-process server),
// gives it this site as its client and in-place site (before or after
// initialising it empty, as its OLEMISC_SETCLIENTSITEFIRST status asks),
// activates it in place in the given rectangle of the parent window and takes
// the control's window (IOleInPlaceObject::GetWindow). The CWnd is attached
// to that window (no subclass: the caller may Detach and SubclassWindow it).
// CWnd::InvokeHelper and the SetProperty helpers talk to the control's
// IDispatch. Close deactivates and closes the control and drops every
// interface; it runs when the parent window is destroyed, from CloseControl
// or from the CWnd's destructor, whichever comes first (the first two through
// the close hook that AfxEnableControlContainer sets).
//
// The site answers the ambient property UserMode (TRUE) and nothing else.
#pragma once
#include <windows.h>
#include <ole2.h>

class COleControlSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  COleControlSite(HWND parent, const RECT& rect);

  // Creates and activates the control; on failure everything is released again.
  BOOL CreateControl(REFCLSID clsid);
  HWND ControlWindow() const { return m_hWndCtrl; }
  HRESULT Invoke(DISPID dispid, WORD flags, VARIANT* arg);
  void Close();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override;
  STDMETHODIMP GetContainer(IOleContainer** out) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL) override;
  STDMETHODIMP RequestNewObjectLayout() override;
  // IOleWindow (shared by the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override;
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override;
  STDMETHODIMP OnUIDeactivate(BOOL) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT rect) override;
  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override;
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override;
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override;
  STDMETHODIMP RemoveMenus(HMENU) override;
  STDMETHODIMP SetStatusText(LPCOLESTR) override;
  STDMETHODIMP EnableModeless(BOOL) override;
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override;
  // IDispatch: ambient properties
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                      EXCEPINFO*, UINT*) override;

 private:
  ~COleControlSite();
  ULONG m_refs;
  HWND m_hWndParent;
  RECT m_rect;
  HWND m_hWndCtrl;
  IOleObject* m_object;
  IOleInPlaceObject* m_inPlace;
  IDispatch* m_dispatch;
};
