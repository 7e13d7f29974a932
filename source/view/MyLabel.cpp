/*
 * Turns a left-button release on the label into one signal and leaves its meaning to the owner,
 * who connects that signal to one of the three slots. The camera and group slots pass a play
 * request on through set_single_toMainWindow. The creation slot toggles the camera in the dialog's
 * selection and updates the title and the order badge. The constructor connects nothing, so a
 * click does nothing until a connect_ call is made.
 */
#include "view/MyLabel.h"

#include <QMouseEvent>

#include "event/group_selection.h"
#include "event/shell.h"
#include "view/QuadWindowCreateWindow.h"

MyLabel::MyLabel() : QLabel(nullptr) { Q_UNUSED(flag); }

MyLabel::~MyLabel() {
  // Undoes the connections that connect_oneWindow_click and connect_quadWindow_click add.
  disconnect(this, SIGNAL(clicked_oneWindow_and_quaWindow(int)), this,
             SLOT(oneWindowDeviceLab_onclicked(int)));
  disconnect(this, SIGNAL(clicked_oneWindow_and_quaWindow(int)), this,
             SLOT(quadWindowDeviceLab_onclicked(int)));
}

void MyLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Other buttons emit nothing, and the argument is always 0 here.
  if (event->button() == Qt::LeftButton) emit clicked_oneWindow_and_quaWindow(0);
}

void MyLabel::connect_oneWindow_click() {
  // Each call adds one more connection, so calling it twice makes one click emit the play request
  // twice.
  connect(this, SIGNAL(clicked_oneWindow_and_quaWindow(int)), this,
          SLOT(oneWindowDeviceLab_onclicked(int)));
}

void MyLabel::connect_quadWindow_click() {
  connect(this, SIGNAL(clicked_oneWindow_and_quaWindow(int)), this,
          SLOT(quadWindowDeviceLab_onclicked(int)));
}

void MyLabel::connect_play_request(int type) {
  // Types other than 1 and 4 return before connecting, so set_single_toMainWindow then reaches no
  // play request.
  if (type != 1 && type != 4) return;
  // Asked of the shell when the click comes (the window may change meanwhile).
  connect(this, &MyLabel::set_single_toMainWindow, this,
          [type](QString groupName, QString deviceId) { shell().playRequest(type, groupName, deviceId); });
}

void MyLabel::set_deviceId(QString& id) { deviceId = id; }

void MyLabel::set_createCell(QuadWindowCreateCell* cell) { createCell = cell; }

void MyLabel::set_titleWindow(QuadWindowCreateWindow* window) { titleWindow = window; }

void MyLabel::set_createWindow(QuadWindowCreateWindow* window) { createWindow = window; }

void MyLabel::oneWindowDeviceLab_onclicked(int) {
  // The sender is this label itself; its object name is the camera's device id.
  const QObject* source = sender() ? sender() : this;
  emit set_single_toMainWindow(QString(), source->objectName());
}

void MyLabel::quadWindowDeviceLab_onclicked(int) {
  // The group name comes from set_deviceId, and the device id stays empty.
  emit set_single_toMainWindow(deviceId, QString());
}

void MyLabel::quadWindowsCreate_onclicked(int) {
  if (!createWindow) return;
  // The sender is this label itself; its object name is the camera's device id.
  const QObject* source = sender() ? sender() : this;
  // The step adds the id to createWindow->selectedIds or removes it, and reports the count after
  // that change.
  const GroupSelectionStep step =
      group_selection_toggle(createWindow->selectedIds, source->objectName());
  // A refused step leaves the title and the badge as they were.
  if (step.result == GroupSelectionStep::Refused) return;
  if (titleWindow) titleWindow->setWindowTitle(group_selection_title(step.count));
  if (!createCell) return;
  if (step.result == GroupSelectionStep::Selected) {
    // The badge shows the count the step reports, for example 3 when this is the third camera
    // selected.
    createCell->orderLabel.setText(QString::number(step.count));
    createCell->orderLabel.show();
  } else {
    createCell->orderLabel.hide();
  }
}
