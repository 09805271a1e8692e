// CWnd: a C++ object bound to one window handle, with explicit message dispatch.
//
// Use:
//   class CMyWnd : public CWnd {
//    protected:
//     void OnPaint() override { ... }          // WM_PAINT, result 0
//     BOOL OnCommand(WPARAM wp, LPARAM lp) override {
//       if (LOWORD(wp) == 1002) { OnHowToMake(); return TRUE; }
//       return CWnd::OnCommand(wp, lp);        // not handled: default handling
//     }
//   };
//
// Every message of a window bound to an object goes to its virtual WindowProc,
// which by default runs the message map (OnWndMsg) and, for what the map does
// not handle, DefWindowProc: the previous window procedure of a subclassed
// window, ::DefWindowProcA otherwise. A class may override WindowProc to see
// every message first and then call CWnd::WindowProc to hand it on.
//
// The base map calls the typed handlers below for their messages; their own
// defaults hand the message to default handling (Default()). A class that
// handles other messages overrides OnWndMsg, sets *result and returns TRUE
// for those, and calls its base class's OnWndMsg for the rest.
//
// Binding: CreateEx binds the object from the window's first message on (the
// window class must have been registered through AfxRegisterWndClass, or be
// any class whose procedure is AfxWndProc). SubclassWindow binds an existing
// window by replacing its procedure; Attach binds the handle without routing
// any messages; Detach undoes either. After the last message (WM_NCDESTROY)
// the object is unbound and PostNcDestroy runs: heap objects that own
// themselves override it with `delete this`. A failed CreateEx also ends in
// PostNcDestroy, so a self-deleting object is gone after a failed Create.
//
// Reflection: WM_COMMAND (from a control), WM_NOTIFY, WM_CTLCOLOR* and
// WM_DRAWITEM that a child control sends to a bound parent are first offered
// to the child's own object (OnChildNotify, with the parent's message id and
// arguments); when it returns TRUE the parent's map does not see them. A
// control class (a link, say) subclasses its dialog item and overrides
// OnChildNotify to colour itself or to act on its own clicks.
//
// ActiveX controls: CreateControl (see ctrl_container.h) creates a control by
// class id as a child window bound (Attach) to this object; InvokeHelper puts
// properties by dispatch id. Once AfxEnableControlContainer has run, the
// hosted control is closed and released when its parent window is destroyed
// or this object is destroyed, through the close hook the container sets: a
// program that hosts no control does not link the container.
#pragma once
#include <windows.h>

class COleControlSite;
class CWnd;

// The class name (and, for creatable classes, a factory) of an object.
struct CRuntimeClass {
  const char* m_lpszClassName;
  CWnd* (*m_pfnCreateObject)();
  CWnd* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;

  // The object bound to hwnd, or nullptr.
  static CWnd* FromHandlePermanent(HWND hwnd);

  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                int x, int y, int width, int height, HWND parent, UINT id);
  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                const RECT& rect, HWND parent, UINT id);
  virtual BOOL DestroyWindow();

  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, HWND parentDialog);

  // Hosting an ActiveX control (ctrl_container.cpp).
  BOOL CreateControl(REFCLSID clsid, const char* windowName, DWORD style, const RECT& rect,
                     HWND parent, UINT id);
  // Property put or method call by dispatch id with at most one argument
  // (arg may be nullptr); the result, if any, is discarded.
  HRESULT InvokeHelper(DISPID dispid, WORD flags, VARIANT* arg);
  BOOL HasControlSite() const { return m_pCtrlSite != nullptr; }
  void CloseControl();  // deactivates and releases the hosted control, if any

  // Thin wrappers.
  LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::SendMessageA(m_hWnd, msg, wp, lp); }
  BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::PostMessageA(m_hWnd, msg, wp, lp); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

  // The dispatcher every bound window runs through.
  static LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
  // The message map: return TRUE and set *result when the message is handled.
  virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Typed handlers of the base map. WM_PAINT and WM_TIMER return 0 (or what
  // Default() returned); OnCommand returns TRUE when it handled the command.
  virtual void OnPaint();
  virtual void OnTimer(UINT_PTR id);
  virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
  // Default handling of the message being dispatched.
  LRESULT Default();
  // Reflected notification from this object's own window to its parent.
  virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
  virtual void PostNcDestroy() {}
  // Runs WM_NCDESTROY's unbinding; then PostNcDestroy.
  void OnNcDestroyFinal();

  WNDPROC m_oldProc;  // previous procedure of a subclassed window
  COleControlSite* m_pCtrlSite;

 private:
  static BOOL Bind(CWnd* wnd, HWND hwnd);
  static void Unbind(HWND hwnd);
  BOOL ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  static void CloseHostedChildren(HWND parent);
};

// What an object hosts is closed through this hook, for the object before it
// goes and for each bound child of a window being destroyed. The control
// container sets it when it is enabled; nullptr (the start) closes nothing.
typedef void (*AfxCloseHook)(CWnd* wnd);
void AfxSetCloseHook(AfxCloseHook hook);

// Registers (once per distinct set) a window class whose procedure is
// CWnd::AfxWndProc and returns its name; the name stays valid for the run.
// Returns nullptr when registration fails.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon);
