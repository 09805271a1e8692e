// CStaticLink: turns a text static control into a web link. Underlined, blue
// until the link was opened and purple afterwards, drawn over the dialog's
// background; a click opens m_url (or, when that is empty, the control's own
// text) through OpenURL.
//
// Owners keep the object as a member, set m_url, then SubclassDlgItem the
// static. The control's parent must be a framework window, which reflects the
// colour and click messages to this object.
#pragma once
#include "framework/wnd.h"
#include "record.h"
#include "win32/handles.h"

class CStaticLink : public CWnd {
 public:
  CStaticLink();
  ~CStaticLink() override;

  // Reflected WM_CTLCOLORSTATIC: the brush to paint with, or nullptr to leave
  // the colouring to the parent.
  HBRUSH CtlColor(HDC dc, UINT ctlColor);
  // Reflected STN_CLICKED.
  void OnClicked();
  // Sets the text of the dialog's static id, makes url this link's target and
  // subclasses the static.
  BOOL SubclassLink(HWND dialog, UINT id, const char* text, const char* url);

  COLORREF m_clrNormal;
  COLORREF m_clrVisited;
  BOOL m_visited;
  char m_url[kMaxPath];
  GdiObject<HFONT> m_underlineFont;

 protected:
  BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

// Opens url in the user's browser (the shell first, then the browser
// registered for web pages); TRUE when one was started. With report, a
// failure is shown in a message box.
BOOL OpenURL(const char* url, BOOL report);
