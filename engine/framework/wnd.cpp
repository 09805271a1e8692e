// CWnd: binding of objects to window handles and the shared dispatcher.
#include "wnd.h"

#include "app.h"

namespace {
const char kBindingProp[] = "MvlfCWnd";
AfxCloseHook s_closeHook = nullptr;
// The message being dispatched, for Default() and the typed handlers' result.
// One user-interface thread: a nested dispatch saves and restores it (kept
// outside the object, which the message may have deleted by then).
struct Dispatch {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result;
};
Dispatch s_current = {0, 0, 0, 0};
// The object whose CreateEx is under way; bound on its window's first message.
CWnd* s_pWndInit = nullptr;
bool s_initBound = false;
const CRuntimeClass kCWndClass = {"CWnd", nullptr};
}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_oldProc(nullptr), m_pCtrlSite(nullptr) {}

CWnd::~CWnd() {
  if (m_hWnd) {
    // The object goes before its window: give the window back its own procedure.
    if (m_oldProc && ::IsWindow(m_hWnd)) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
    Unbind(m_hWnd);
    m_hWnd = nullptr;
  }
  if (s_closeHook) s_closeHook(this);
}

void AfxSetCloseHook(AfxCloseHook hook) { s_closeHook = hook; }

const CRuntimeClass* CWnd::GetRuntimeClass() const { return &kCWndClass; }

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  return hwnd ? static_cast<CWnd*>(::GetPropA(hwnd, kBindingProp)) : nullptr;
}

BOOL CWnd::Bind(CWnd* wnd, HWND hwnd) {
  if (!hwnd || wnd->m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  if (!::SetPropA(hwnd, kBindingProp, wnd)) return FALSE;
  wnd->m_hWnd = hwnd;
  return TRUE;
}

void CWnd::Unbind(HWND hwnd) { ::RemovePropA(hwnd, kBindingProp); }

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, UINT id) {
  if (m_hWnd) return FALSE;
  CWnd* prevInit = s_pWndInit;
  bool prevBound = s_initBound;
  s_pWndInit = this;
  s_initBound = false;
  HWND h = ::CreateWindowExA(exStyle, className, windowName ? windowName : "", style, x, y, width,
                             height, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             AfxGetInstanceHandle(), nullptr);
  bool bound = s_initBound;
  s_pWndInit = prevInit;
  s_initBound = prevBound;
  if (h) return TRUE;
  // A window that was bound has been through WM_NCDESTROY already; one that
  // never got a message ends here the same way.
  if (!bound) PostNcDestroy();
  return FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& r, HWND parent, UINT id) {
  return CreateEx(exStyle, className, windowName, style, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, parent, id);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::Attach(HWND hwnd) { return Bind(this, hwnd); }

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) Unbind(h);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Bind(this, hwnd)) return FALSE;
  WNDPROC old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  if (!old) {
    Detach();
    return FALSE;
  }
  // A window of a framework class already runs the dispatcher: default
  // handling is then the system's.
  m_oldProc = old == &CWnd::AfxWndProc ? nullptr : old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, HWND parentDialog) {
  HWND item = ::GetDlgItem(parentDialog, static_cast<int>(id));
  return item ? SubclassWindow(item) : FALSE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  const Dispatch outer = s_current;
  s_current.msg = msg;
  s_current.wp = wp;
  s_current.lp = lp;
  s_current.result = 0;
  LRESULT result = 0;
  if (!ReflectToChild(msg, wp, lp, &result) && !OnWndMsg(msg, wp, lp, &result))
    result = DefWindowProc(msg, wp, lp);
  s_current = outer;
  return result;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      OnPaint();
      break;
    case WM_TIMER:
      OnTimer(wp);
      break;
    case WM_COMMAND:
      if (!OnCommand(wp, lp)) return FALSE;
      break;
    default:
      return FALSE;
  }
  *result = s_current.result;
  return TRUE;
}

void CWnd::OnPaint() { Default(); }

void CWnd::OnTimer(UINT_PTR) { Default(); }

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

LRESULT CWnd::Default() { return s_current.result = DefWindowProc(s_current.msg, s_current.wp, s_current.lp); }

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (m_oldProc) return ::CallWindowProcA(m_oldProc, m_hWnd, msg, wp, lp);
  return ::DefWindowProcA(m_hWnd, msg, wp, lp);
}

BOOL CWnd::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_NOTIFY:
      if (lp) child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_DRAWITEM:
      if (wp && lp) child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
      break;
    default:
      if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) child = reinterpret_cast<HWND>(lp);
      break;
  }
  if (!child) return FALSE;
  CWnd* c = FromHandlePermanent(child);
  return c && c != this && c->OnChildNotify(msg, wp, lp, result);
}

void CWnd::CloseHostedChildren(HWND parent) {
  HWND c = ::GetWindow(parent, GW_CHILD);
  while (c) {
    HWND next = ::GetWindow(c, GW_HWNDNEXT);
    if (CWnd* w = FromHandlePermanent(c)) s_closeHook(w);
    c = next;
  }
}

void CWnd::OnNcDestroyFinal() {
  HWND h = m_hWnd;
  if (m_oldProc) ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  m_oldProc = nullptr;
  Unbind(h);
  m_hWnd = nullptr;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  PostNcDestroy();
}

LRESULT CALLBACK CWnd::AfxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CWnd* w = FromHandlePermanent(hwnd);
  if (!w) {
    if (!s_pWndInit || !Bind(s_pWndInit, hwnd)) return ::DefWindowProcA(hwnd, msg, wp, lp);
    w = s_pWndInit;
    s_pWndInit = nullptr;
    s_initBound = true;
  }
  if (msg == WM_DESTROY && s_closeHook) CloseHostedChildren(hwnd);
  LRESULT r = w->WindowProc(msg, wp, lp);
  // Only the last message unbinds; any other may have deleted w meanwhile
  // (through a nested WM_NCDESTROY), so w is not touched after it.
  if (msg == WM_NCDESTROY) w->OnNcDestroyFinal();
  return r;
}

namespace {
struct RegisteredClass {
  UINT style;
  HCURSOR cursor;
  HBRUSH brush;
  HICON icon;
  // "MvlfWnd" and four ":%x" fields of up to 8 digits each, with the NUL.
  char name[7 + 4 * 9 + 1];
};
RegisteredClass s_classes[8];
int s_classCount = 0;
}  // namespace

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  for (int i = 0; i < s_classCount; ++i) {
    RegisteredClass& c = s_classes[i];
    if (c.style == classStyle && c.cursor == cursor && c.brush == background && c.icon == icon) return c.name;
  }
  if (s_classCount == sizeof s_classes / sizeof s_classes[0]) return nullptr;
  RegisteredClass& c = s_classes[s_classCount];
  wsprintfA(c.name, "MvlfWnd:%x:%x:%x:%x", classStyle, reinterpret_cast<UINT_PTR>(cursor),
            reinterpret_cast<UINT_PTR>(background), reinterpret_cast<UINT_PTR>(icon));
  WNDCLASSA wc = {};
  wc.style = classStyle;
  wc.lpfnWndProc = &CWnd::AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = c.name;
  if (!::RegisterClassA(&wc)) return nullptr;
  c.style = classStyle;
  c.cursor = cursor;
  c.brush = background;
  c.icon = icon;
  ++s_classCount;
  return c.name;
}
