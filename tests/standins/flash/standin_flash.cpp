// STAND-IN for the Shockwave Flash movie control, for tests only (never
// installed). An in-process ActiveX control registered under the real
// control's class id: when activated in place it creates a child window over
// the rectangle its site gives, paints it one plain colour, and appends what
// happens to a log file the test reads:
//   create parent=<hwnd> rect=<l>,<t>,<r>,<b> screen=<l>,<t>,<r>,<b>
//   put <dispid> bstr <text> | put <dispid> i4 <n> | put <dispid> bool <0|-1>
//   key <vk> | syskey <vk> | mousemove <x>,<y> | lbutton | rbutton | setfocus | close
// (keys and mouse lines are the messages that reached the control's own
// window procedure.) The log is %MVLF_FLASH_LOG%, or C:\standin_flash.log.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <stdio.h>

namespace {

const CLSID kClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const char kClsidText[] = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const COLORREF kColour = RGB(0, 160, 80);
const char kWindowClass[] = "StandInMovieControl";

HINSTANCE g_module = nullptr;
LONG g_objects = 0;

void Log(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 2, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > static_cast<int>(sizeof line) - 3) n = sizeof line - 3;
  line[n++] = '\r';
  line[n++] = '\n';
  char path[MAX_PATH];
  DWORD got = GetEnvironmentVariableA("MVLF_FLASH_LOG", path, sizeof path);
  if (got == 0 || got >= sizeof path) lstrcpyA(path, "C:\\standin_flash.log");
  HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD wrote;
  WriteFile(f, line, static_cast<DWORD>(n), &wrote, nullptr);
  CloseHandle(f);
}

LRESULT CALLBACK ControlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      HBRUSH b = CreateSolidBrush(kColour);
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      Log("key %u", static_cast<unsigned>(wp));
      return 0;
    case WM_SYSKEYDOWN:
      Log("syskey %u", static_cast<unsigned>(wp));
      break;
    case WM_MOUSEMOVE:
      Log("mousemove %d,%d", static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_LBUTTONDOWN:
      Log("lbutton");
      return 0;
    case WM_RBUTTONDOWN:
      Log("rbutton");
      return 0;
    case WM_SETFOCUS:
      Log("setfocus");
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

class Control : public IOleObject, public IOleInPlaceObject, public IDispatch, public IPersistStreamInit {
 public:
  Control() { InterlockedIncrement(&g_objects); }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IPersistStreamInit || iid == IID_IPersist) *out = static_cast<IPersistStreamInit*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    Log("close");
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
      return OLEOBJ_S_INVALIDVERB;
    if (window_) return S_OK;
    IOleClientSite* cs = site ? site : site_;
    IOleInPlaceSite* ip = nullptr;
    if (!cs || FAILED(cs->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&ip)))) return E_FAIL;
    RECT pos = rect ? *rect : RECT{0, 0, 100, 100};
    HWND host = parent;
    if (ip->CanInPlaceActivate() == S_OK) {
      ip->OnInPlaceActivate();
      ip->GetWindow(&host);
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* doc = nullptr;
      RECT clip;
      OLEINPLACEFRAMEINFO info = {};
      info.cb = sizeof info;
      if (SUCCEEDED(ip->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
        if (frame) frame->Release();
        if (doc) doc->Release();
      }
    }
    inPlaceSite_ = ip;
    window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos.left, pos.top,
                              pos.right - pos.left, pos.bottom - pos.top, host, nullptr, g_module, nullptr);
    RECT screen = {};
    if (window_) GetWindowRect(window_, &screen);
    Log("create parent=%p rect=%ld,%ld,%ld,%ld screen=%ld,%ld,%ld,%ld", static_cast<void*>(host), pos.left,
        pos.top, pos.right, pos.bottom, screen.left, screen.top, screen.right, screen.bottom);
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    if (window_) {
      DestroyWindow(window_);
      window_ = nullptr;
    }
    if (inPlaceSite_) {
      inPlaceSite_->OnInPlaceDeactivate();
      inPlaceSite_->Release();
      inPlaceSite_ = nullptr;
    }
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (window_ && pos) MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch: records property puts
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (!(flags & DISPATCH_PROPERTYPUT) || !params || params->cArgs != 1) {
      Log("invoke %ld flags %u args %u", id, flags, params ? params->cArgs : 0);
      return DISP_E_MEMBERNOTFOUND;
    }
    const VARIANT& v = params->rgvarg[0];
    switch (v.vt) {
      case VT_BSTR: {
        char text[1024] = "";
        if (v.bstrVal) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, text, sizeof text, nullptr, nullptr);
        Log("put %ld bstr %s", id, text);
        break;
      }
      case VT_I4:
        Log("put %ld i4 %ld", id, v.lVal);
        break;
      case VT_BOOL:
        Log("put %ld bool %d", id, static_cast<int>(v.boolVal));
        break;
      default:
        Log("put %ld vt %u", id, v.vt);
        break;
    }
    return S_OK;
  }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* id) override {
    *id = kClsid;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return S_OK; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    // Whether the container honoured OLEMISC_SETCLIENTSITEFIRST.
    Log("initnew site=%d", site_ ? 1 : 0);
    return S_OK;
  }

 private:
  virtual ~Control() {
    InPlaceDeactivate();
    if (site_) site_->Release();
    InterlockedDecrement(&g_objects);
  }
  LONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  HWND window_ = nullptr;
};

class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Control* c = new Control;
    HRESULT hr = c->QueryInterface(iid, out);
    c->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;

bool SetKey(const char* key, const char* name, const char* value) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), lstrlenA(value) + 1);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  char path[MAX_PATH];
  GetModuleFileNameA(g_module, path, sizeof path);
  char key[128];
  wsprintfA(key, "CLSID\\%s", kClsidText);
  char server[160];
  wsprintfA(server, "%s\\InprocServer32", key);
  bool ok = SetKey(key, nullptr, "Stand-in movie control (tests only)") && SetKey(server, nullptr, path) &&
            SetKey(server, "ThreadingModel", "Apartment");
  return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  char key[128];
  wsprintfA(key, "CLSID\\%s", kClsidText);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
  return S_OK;
}
