#include "ui/forms/form.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

namespace {

constexpr auto kDesignFace = "MS Sans Serif";

// Once per application: a Linux face for the design's font, and Qt's own
// Russian texts for standard buttons, like the rest of the window.
void PrepareApplication() {
  static bool done = false;
  if (done || QCoreApplication::instance() == nullptr)
    return;
  done = true;
  QFont::insertSubstitutions(
      kDesignFace,
      {"Liberation Sans", "Arimo", "DejaVu Sans", "Arial", "Helvetica"});
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Russian), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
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

void TForm::showEvent(QShowEvent *event) {
  if (!placed_ && !parentWidget() && screen() != nullptr) {
    placed_ = true;
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
  }
  QWidget::showEvent(event);
}

void TForm::Handle(const std::function<void()> &handler) {
  try {
    handler();
  } catch (const std::exception &error) {
    ShowException(this, error);
  } catch (...) {
    ShowException(this, std::runtime_error("Неизвестная ошибка"));
  }
}

void ShowException(QWidget *parent, const std::exception &error) {
  const QString title = parent ? parent->window()->windowTitle()
                               : QApplication::applicationName();
  QMessageBox::critical(parent, title, QString::fromUtf8(error.what()));
}
