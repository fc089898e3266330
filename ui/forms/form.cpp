#include "ui/forms/form.h"

#include "ui/forms/application.h"
#include "ui/forms/formtexts.h"
#include "ui/forms/outofmemory.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The box's icon: the style's is a 32-pixel image, stretched and blurred
// on a screen of scale 2; this one is drawn at the screen's pixels.
QPixmap ErrorIcon(qreal ratio) {
  constexpr int kSize = 32;
  QPixmap icon(QSize(kSize, kSize) * ratio);
  icon.setDevicePixelRatio(ratio);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 1.0));
  painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
  painter.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
  QPainterPath cross;
  cross.moveTo(10.5, 10.5);
  cross.lineTo(21.5, 21.5);
  cross.moveTo(21.5, 10.5);
  cross.lineTo(10.5, 21.5);
  painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(cross);
  return icon;
}

constexpr auto kDesignFace = "MS Sans Serif";

// Once per application: a Linux face for the design's font, and Qt's own
// Russian texts for standard buttons, like the rest of the window.
void PrepareApplication() {
  static bool done = false;
  if (done || QCoreApplication::instance() == nullptr)
    return;
  done = true;
  HoldMemoryReserve();
  QFont::insertSubstitutions(
      kDesignFace,
      {"Liberation Sans", "Arimo", "DejaVu Sans", "Arial", "Helvetica"});
  LoadQtTexts();
}

} // namespace

TForm::TForm(QWidget *parent) : QWidget(parent) {
  PrepareApplication();
  setFont(WindowFont());
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

QFont TForm::WindowFont() {
  QFont font(kDesignFace);
  font.setPixelSize(11);
  return font;
}

QFont TForm::LargeBoldFont() {
  QFont font(kDesignFace);
  font.setPixelSize(16);
  font.setBold(true);
  return font;
}

TForm::MakingControls::MakingControls()
    : applicationFont_(QApplication::font()) {
  QApplication::setFont(WindowFont());
}

TForm::MakingControls::~MakingControls() {
  QApplication::setFont(applicationFont_);
}

void TForm::showEvent(QShowEvent *event) {
  if (!placed_ && !parentWidget() && screen() != nullptr) {
    placed_ = true;
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
  }
  QWidget::showEvent(event);
}

void TForm::Handle(const std::function<void()> &handler) noexcept {
  try {
    // A handler that ends without an error forgets what it named, and only
    // that: it may run inside one that has named a control already.
    const QPointer<QWidget> named = focusAfterMessage_;
    handler();
    focusAfterMessage_ = named;
  } catch (const std::exception &error) {
    ShowAndRefocus(&error);
  } catch (...) {
    ShowAndRefocus(nullptr);
  }
}

void TForm::ShowAndRefocus(const std::exception *error) noexcept {
  // Taken first: the message box runs events, and other handlers with them.
  const QPointer<QWidget> control = std::exchange(focusAfterMessage_, nullptr);
  if (error != nullptr)
    ShowException(this, *error);
  else
    ShowException(this, formtext::kUnknownError);
  // The box has gone, and with it the window's activation, where the
  // window manager gives it to nobody: typing would land nowhere.
  if (isVisible())
    activateWindow();
  if (control.isNull())
    return;
  control->setFocus(Qt::OtherFocusReason);
  if (auto *edit = qobject_cast<QLineEdit *>(control.data()))
    edit->selectAll();
}

void ShowException(QWidget *parent, const char *message) noexcept {
  try {
    const QString title = parent ? parent->window()->windowTitle()
                                 : QApplication::applicationName();
    QMessageBox box(QMessageBox::Critical, title, QString::fromUtf8(message),
                    QMessageBox::Ok, parent);
    // Shown as written: a typed text such as <b>1</b> is not markup.
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(ErrorIcon(box.devicePixelRatioF()));
    box.exec();
  } catch (...) {
    // Not even a message box fits: the text goes where a developer sees it.
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
  }
}

void ShowException(QWidget *parent, const std::exception &error) noexcept {
  if (dynamic_cast<const std::bad_alloc *>(&error) == nullptr) {
    ShowException(parent, error.what());
    return;
  }
  // A plain std::bad_alloc says so in English; ours carry their own text.
  const bool own = dynamic_cast<const EOutOfMemory *>(&error) != nullptr;
  ReleaseMemoryReserve();
  ShowException(parent, own ? error.what() : formtext::kOutOfMemory);
  HoldMemoryReserve();
}
