// The saver window: full screen on the primary monitor or a preview inside
// the display settings. CSaverBaseWnd watches input and decides when the
// saver ends; CSaverWnd hosts the movie (or shows why it cannot). Both are
// created with new and delete themselves once their window is gone.
#pragma once
#include "framework/wnd.h"
#include "runtime/flash.h"

enum {
  kTimerFilesMissing = 500,
  kTimerMovieMissing = 1000,
  kProblemInterval = 7000,
  kFlashControlId = 123,
};

class CSaverBaseWnd : public CWnd {
 public:
  CSaverBaseWnd();
  ~CSaverBaseWnd() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void PostNcDestroy() override;
  BOOL VerifyPassword();

 private:
  LRESULT OnClose(WPARAM wp, LPARAM lp);
  void RequestClose(bool byInput);
};

class CSaverWnd : public CSaverBaseWnd {
 public:
  CSaverWnd();
  ~CSaverWnd() override;
  // The topmost popup over the primary monitor.
  BOOL CreateFullScreen();
  BOOL DestroyWindow() override;

 protected:
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;

 private:
  void SetUpMovie();
  void ShowProblem(UINT id);
  void DrawProblemMessage(UINT id);

  CShockwaveFlash m_flash;
  BOOL m_firstPaint;
};

// Input watch state (one saver window per process).
extern POINT g_refPoint;
extern DWORD g_startTick;
extern BOOL g_closeRequested;
extern BOOL g_endedByInput;
extern BOOL g_inPasswordCheck;
