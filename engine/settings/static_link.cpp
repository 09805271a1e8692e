// The web link control and the browser launch behind it.
#include "static_link.h"

#include "browser_lookup.h"
#include "win32/handles.h"
#include "win32/shell.h"
#include "win32/text.h"

CStaticLink::CStaticLink()
    : m_clrNormal(RGB(0, 0, 255)),
      m_clrVisited(RGB(128, 0, 128)),
      m_visited(FALSE) {
  m_url[0] = '\0';
}

CStaticLink::~CStaticLink() {}

BOOL CStaticLink::OnChildNotify(UINT msg, WPARAM wp, LPARAM, LRESULT* result) {
  if (msg == WM_CTLCOLORSTATIC) {
    HBRUSH brush = CtlColor(reinterpret_cast<HDC>(wp), CTLCOLOR_STATIC);
    if (!brush) return FALSE;
    *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
  if (msg == WM_COMMAND && HIWORD(wp) == STN_CLICKED) {
    OnClicked();
    *result = 0;
    return TRUE;
  }
  return FALSE;
}

HBRUSH CStaticLink::CtlColor(HDC dc, UINT) {
  // A static reports clicks only with SS_NOTIFY; the first colour message
  // (before the first paint) switches it on.
  LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
  if (!(style & SS_NOTIFY)) ::SetWindowLongA(m_hWnd, GWL_STYLE, style | SS_NOTIFY);
  // Only left-, centre- or right-aligned text statics are drawn as links.
  if ((style & SS_TYPEMASK) > SS_RIGHT) return nullptr;

  if (!m_underlineFont.Ok()) {
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (!font) font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    LOGFONTA lf;
    if (::GetObjectA(font, sizeof lf, &lf) == sizeof lf) {
      lf.lfUnderline = TRUE;
      m_underlineFont.Reset(::CreateFontIndirectA(&lf));
      // Statics that select their own font after this message (as Wine's
      // do) draw with it too.
      if (m_underlineFont.Ok())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_underlineFont.Get()), FALSE);
    }
  }
  if (m_underlineFont.Ok()) ::SelectObject(dc, m_underlineFont.Get());
  ::SetTextColor(dc, m_visited ? m_clrVisited : m_clrNormal);
  ::SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

BOOL CStaticLink::SubclassLink(HWND dialog, UINT id, const char* text, const char* url) {
  ::SetDlgItemTextA(dialog, static_cast<int>(id), text);
  StrCopy(m_url, sizeof m_url, url);
  return SubclassDlgItem(id, dialog);
}

void CStaticLink::OnClicked() {
  if (!m_url[0]) ::GetWindowTextA(m_hWnd, m_url, sizeof m_url);
  if (OpenURL(m_url, TRUE)) {
    m_visited = TRUE;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  } else {
    ::MessageBeep(MB_OK);
  }
}

namespace {

// Default values of keys under HKEY_CLASSES_ROOT (strings only).
class RegistryClasses final : public ClassesReader {
 public:
  explicit RegistryClasses(HKEY root) : m_root(root) {}
  bool ReadDefault(const char* subkey, char* buf, size_t cap) override {
    DWORD type = 0, size = static_cast<DWORD>(cap);
    {
      RegKey k;
      if (k.Open(m_root, subkey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
      if (::RegQueryValueExA(k.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
              ERROR_SUCCESS ||
          (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    }
    // The value with its NUL must fit; a value stored without one gets one.
    if (size == 0 || buf[size - 1] != '\0') {
      if (size >= cap) return false;
      buf[size] = '\0';
    }
    return true;
  }

 private:
  HKEY m_root;
};

// Maximized, and with the shell's own error box off: a failure is reported
// once, by OpenURL.
bool OpenMaximized(const char* file, const char* parameters) {
  return ShellOpen(file, parameters, SW_SHOWMAXIMIZED, SEE_MASK_FLAG_NO_UI);
}

}  // namespace

BOOL OpenURL(const char* url, BOOL report) {
  if (OpenMaximized(url, nullptr)) return TRUE;
  // The shell could not open it: start the browser registered for web pages.
  BOOL result = FALSE;
  RegKey root;
  if (root.Open(HKEY_CLASSES_ROOT, nullptr, KEY_READ) == ERROR_SUCCESS) {
    RegistryClasses classes(root.Get());
    char program[kMaxPath];
    if (FindRegisteredBrowser(classes, program, sizeof program) && OpenMaximized(program, url))
      result = TRUE;
  }
  if (report && !result)
    ::MessageBoxA(nullptr, "Could not connect to this site.", url, MB_ICONERROR | MB_OK);
  return result;
}
