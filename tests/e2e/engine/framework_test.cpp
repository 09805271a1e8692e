// The engine's class framework under Wine: dialog data exchange, message
// reflection to a subclassed control, self-deleting windows (also when their
// creation fails), and the ActiveX container against the stand-in control.
#include "e2e.h"
#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/wnd.h"
#include "saver_fixture.h"

namespace {

CWinApp theApp;

// A button that handles its own clicks through reflection.
class CReflectingButton : public CWnd {
 public:
  int clicks = 0;

 protected:
  BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM, LRESULT* result) override {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
      ++clicks;
      *result = 0;
      return TRUE;
    }
    return FALSE;
  }
};

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(100) {}
  char m_text[8] = "initial";  // 7 characters and the NUL
  int m_check = 1;
  std::string shownText;
  UINT shownCheck = 99;
  int parentSawReflected = 0;
  CReflectingButton button;
  // What the test does to the controls once the dialog is up.
  const char* typeText = "typed by the user";
  int pressCheck = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1000, m_text, sizeof m_text);
    DDX_Check(dx, 1001, m_check);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    char buf[64];
    GetDlgItemTextA(m_hWnd, 1000, buf, sizeof buf);
    shownText = buf;
    shownCheck = IsDlgButtonChecked(m_hWnd, 1001);
    button.SubclassDlgItem(1002, m_hWnd);
    SetDlgItemTextA(m_hWnd, 1000, typeText);
    CheckDlgButton(m_hWnd, 1001, pressCheck ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(GetDlgItem(1002), BM_CLICK, 0, 0);
    ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    if (LOWORD(wp) == 1002) ++parentSawReflected;
    return CDialog::OnCommand(wp, lp);
  }
};

int g_destroyed = 0;
class CSelfDeleting : public CWnd {
 public:
  ~CSelfDeleting() override { ++g_destroyed; }

 protected:
  void PostNcDestroy() override { delete this; }
};

}  // namespace

E2E_TEST(DialogExchangesTextAndCheckbox) {
  CTestDlg dlg;
  E2E_EQ(dlg.DoModal(), IDOK);
  E2E_EQ(dlg.shownText, "initial");
  E2E_EQ(dlg.shownCheck, static_cast<UINT>(BST_CHECKED));
  E2E_EQ(std::string(dlg.m_text), "typed b");  // cut to the buffer
  E2E_EQ(dlg.m_check, 0);
  E2E_EQ(dlg.button.clicks, 1);
  E2E_EQ(dlg.parentSawReflected, 0);
  E2E_CHECK(dlg.m_hWnd == nullptr && dlg.button.m_hWnd == nullptr);

  // Values outside 0 to 2 show unchecked; checked reads back as 1.
  CTestDlg odd;
  odd.m_check = 7;
  odd.pressCheck = 1;
  E2E_EQ(odd.DoModal(), IDOK);
  E2E_EQ(odd.shownCheck, static_cast<UINT>(BST_UNCHECKED));
  E2E_EQ(odd.m_check, 1);
}

E2E_TEST(SelfDeletingWindowsGoWithTheirWindow) {
  const char* cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
  E2E_REQUIRE(cls);
  E2E_EQ(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), cls);
  g_destroyed = 0;
  CSelfDeleting* w = new CSelfDeleting;
  E2E_REQUIRE(w->CreateEx(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
  HWND h = w->m_hWnd;
  E2E_CHECK(CWnd::FromHandlePermanent(h) == w);
  DestroyWindow(h);
  E2E_EQ(g_destroyed, 1);
  E2E_CHECK(CWnd::FromHandlePermanent(h) == nullptr);

  CSelfDeleting* bad = new CSelfDeleting;
  E2E_CHECK(!bad->CreateEx(0, "NoSuchWindowClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
  E2E_EQ(g_destroyed, 2);
}

E2E_TEST(ControlContainerHostsAndClosesTheControl) {
  saver::UseStandInControl();
  const char* cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
  CWnd parent;
  E2E_REQUIRE(parent.CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
  const CLSID flash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  E2E_REQUIRE(AfxEnableControlContainer());
  {
    CWnd ctrl;
    RECT r = {10, 20, 110, 70};
    E2E_REQUIRE(ctrl.CreateControl(flash, "", WS_CHILD | WS_VISIBLE, r, parent.m_hWnd, 55));
    E2E_EQ(GetDlgCtrlID(ctrl.m_hWnd), 55);
    E2E_CHECK(GetParent(ctrl.m_hWnd) == parent.m_hWnd);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 7;
    E2E_EQ(ctrl.InvokeHelper(120, DISPATCH_PROPERTYPUT, &v), S_OK);
    E2E_EQ(saver::LogLines("put ").size(), 1u);
    E2E_EQ(saver::LogLines("put ")[0], "put 120 i4 7");
    // The control asks for its site before it initialises.
    E2E_EQ(saver::LogLines("initnew ").size(), 1u);
    E2E_EQ(saver::LogLines("initnew ")[0], "initnew site=1");
    E2E_EQ(saver::LogLines("create ").size(), 1u);
    E2E_CHECK(saver::LogLines("create ")[0].find("rect=10,20,110,70") != std::string::npos) << saver::LogLines("create ")[0];
    HWND h = ctrl.m_hWnd;
    // Destroying the parent closes the hosted control first.
    parent.DestroyWindow();
    E2E_CHECK(!IsWindow(h));
    E2E_EQ(saver::LogLines("close").size(), 1u);
    E2E_CHECK(!ctrl.HasControlSite());
  }
  {
    // The object going first closes its control too.
    CWnd host;
    E2E_REQUIRE(host.CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    {
      CWnd ctrl;
      RECT r = {0, 0, 50, 50};
      E2E_REQUIRE(ctrl.CreateControl(flash, "", WS_CHILD | WS_VISIBLE, r, host.m_hWnd, 56));
    }
    E2E_EQ(saver::LogLines("close").size(), 2u);
    host.DestroyWindow();
  }
  // A class id with no server: no window, and property puts have no effect.
  const CLSID none = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  CWnd missing;
  RECT r = {0, 0, 10, 10};
  E2E_CHECK(!missing.CreateControl(none, "", WS_CHILD, r, GetDesktopWindow(), 1));
  E2E_CHECK(missing.m_hWnd == nullptr);
  E2E_CHECK(FAILED(missing.InvokeHelper(102, DISPATCH_PROPERTYPUT, nullptr)));
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
