/*
 * Drives the program's windows through the XDesktop: each action waits, with a bound, for a window
 * picked out by its size or title, then clicks or types at fixed points measured from that
 * window's corner. Steps joined with && stop at the first one that fails, so no click lands on a
 * window that never showed. Every failure returns false with `why` set. Sign-out and closing are
 * split into an open half and an answer half, so a test can act between the two.
 */
#include "program_screen.h"

namespace journey {

using testsupport::named;
using testsupport::sized;
using testsupport::XWindow;

// The timeout is reported in whole seconds: 60000 ms gives "no sign-in dialog within 60 s", and
// 500 ms gives "within 0 s".
bool ProgramScreen::waitFor(const std::function<bool(const XWindow&)>& match, int timeoutMs,
                            XWindow* w, const std::string& what, std::string* why) {
  if (desk_.waitForWindow(match, timeoutMs, w)) return true;
  *why = "no " + what + " within " + std::to_string(timeoutMs / 1000) + " s";
  return false;
}

bool ProgramScreen::signInDialogShows(int timeoutMs) {
  // The dialog is known by its 640 x 880 size alone; no handle is kept, so nullptr is passed.
  return desk_.waitForWindow(sized(where::kDialogWidth, where::kDialogHeight), timeoutMs, nullptr);
}

bool ProgramScreen::signIn(const std::string& account, const std::string& password,
                           std::string* why) {
  XWindow dialog;
  if (!waitFor(sized(where::kDialogWidth, where::kDialogHeight), 60000, &dialog,
               "sign-in dialog", why))
    return false;
  // Short-circuiting keeps the order safe: if a click on a field fails, no text is typed into
  // whatever field has focus instead.
  const bool done =
      desk_.click(dialog, where::kEmailField.x(), where::kEmailField.y()) &&
      desk_.replaceText(dialog, account) &&
      desk_.click(dialog, where::kPasswordField.x(), where::kPasswordField.y()) &&
      desk_.replaceText(dialog, password) &&
      desk_.click(dialog, where::kSignInButton.x(), where::kSignInButton.y());
  if (!done) *why = "xdotool could not fill the sign-in dialog";
  return done;
}

bool ProgramScreen::toggleRememberMe(std::string* why) {
  XWindow dialog;
  if (!waitFor(sized(where::kDialogWidth, where::kDialogHeight), 60000, &dialog,
               "sign-in dialog", why))
    return false;
  if (desk_.click(dialog, where::kRememberButton.x(), where::kRememberButton.y())) return true;
  *why = "xdotool could not click remember me";
  return false;
}

bool ProgramScreen::mainWindow(XWindow* w, std::string* why, int timeoutMs) {
  return waitFor(sized(1920, 1080), timeoutMs, w, "main window", why);
}

bool ProgramScreen::clickInMain(QPoint at, std::string* why) {
  XWindow main;
  if (!mainWindow(&main, why)) return false;
  if (desk_.click(main, at.x(), at.y())) return true;
  *why = "xdotool could not click the main window";
  return false;
}

bool ProgramScreen::pressPadUp(std::string* why) {
  XWindow main, pad;
  if (!mainWindow(&main, why)) return false;
  // Entering the video from outside shows the pad.
  desk_.move(main, where::kOverVideo.x() + 40, where::kOverVideo.y() + 300);
  // The pointer goes from (1290, 820) to (1250, 520), so it moves onto the video point rather than
  // just being placed there.
  desk_.move(main, where::kOverVideo.x(), where::kOverVideo.y());
  // The pad is a window of its own, 240 x 240, and its up key is clicked relative to the pad, not
  // the main window.
  if (!waitFor(sized(240, 240), 60000, &pad, "PTZ pad", why)) return false;
  if (desk_.click(pad, where::kPadUp.x(), where::kPadUp.y())) return true;
  *why = "xdotool could not click the PTZ pad";
  return false;
}

bool ProgramScreen::signOut(std::string* why) {
  XWindow menu;
  return openUserMenu(&menu, why) && clickSignOut(menu, why);
}

bool ProgramScreen::openUserMenu(XWindow* menu, std::string* why) {
  // The 416 x 240 menu is waited for only after the click on the user button succeeds.
  return clickInMain(where::kUserButton, why) && waitFor(sized(416, 240), 60000, menu, "user menu", why);
}

bool ProgramScreen::clickSignOut(const XWindow& menu, std::string* why) {
  if (desk_.click(menu, where::kSignOutInMenu.x(), where::kSignOutInMenu.y())) return true;
  *why = "xdotool could not click the user menu";
  return false;
}

bool ProgramScreen::createGroup(const std::string& name, int first, int second,
                                const std::function<void()>& beforeDone, std::string* why) {
  // Forwards both cells as a vector in the given order, so `first` is selected before `second`.
  return createGroup(name, std::vector<int>{first, second}, beforeDone, why);
}

bool ProgramScreen::createGroup(const std::string& name, const std::vector<int>& cells,
                                const std::function<void()>& beforeDone, std::string* why) {
  XWindow dialog;
  // Each clickInMain finds the main window again before it clicks.
  if (!clickInMain(where::kGroupsPage, why) || !clickInMain(where::kCreateGroup, why))
    return false;
  if (!waitFor(sized(864, 555), 60000, &dialog, "group creation dialog", why)) return false;
  bool done = desk_.click(dialog, where::kGroupName.x(), where::kGroupName.y()) &&
              desk_.replaceText(dialog, name);
  for (int cell : cells) {
    // Cells go two per row: cell 0 is at (215, 110), and cell 3 gives 3 % 2 = 1 and 3 / 2 = 1,
    // which is (647, 350).
    const QPoint at = where::createCell(cell);
    done = done && desk_.click(dialog, at.x(), at.y());
  }
  if (!done) {
    *why = "xdotool could not fill the group creation dialog";
    return false;
  }
  // Runs on the filled dialog before Done is pressed.
  beforeDone();
  if (!desk_.click(dialog, where::kGroupDone.x(), where::kGroupDone.y())) {
    *why = "xdotool could not press done";
    return false;
  }
  // Success means no 864 x 555 window is left within 60 s.
  if (desk_.waitUntilGone(sized(864, 555), 60000)) return true;
  *why = "the group creation dialog stays";
  return false;
}

bool ProgramScreen::closeAnswering(bool yes, std::string* why) {
  XWindow box;
  return askToClose(&box, why) && answerClose(box, yes, why);
}

bool ProgramScreen::askToClose(XWindow* question, std::string* why) {
  XWindow main;
  return mainWindow(&main, why) && desk_.requestClose(main, why) &&
         waitFor(named("Exit"), 60000, question, "close question", why);
}

bool ProgramScreen::answerClose(const XWindow& box, bool yes, std::string* why) {
  if (!desk_.key(box, yes ? "y" : "n")) {
    *why = "xdotool could not answer";
    return false;
  }
  // A yes returns as soon as the key is sent; a no also needs the "Exit" window gone within 60 s.
  if (yes || desk_.waitUntilGone(named("Exit"), 60000)) return true;
  *why = "the close question stays";
  return false;
}

}  // namespace journey
