/*
 * Gives status labels an accessible interface with the status bar role. The first TStatusLine
 * built installs the factory, which answers for that class alone and returns null for other
 * objects.
 */
#include "ui/forms/statusline.h"

#include <QAccessibleWidget>

namespace {

class StatusLineAccessible : public QAccessibleWidget {
public:
  explicit StatusLineAccessible(QWidget *line)
      : QAccessibleWidget(line, QAccessible::StatusBar) {}

  QString text(QAccessible::Text what) const override {
    // A name set on the widget wins; only without one does the label's text serve.
    if (what == QAccessible::Name && widget()->accessibleName().isEmpty())
      return static_cast<const QLabel *>(widget())->text();
    return QAccessibleWidget::text(what);
  }
};

QAccessibleInterface *MakeStatusLineAccessible(const QString &,
                                               QObject *object) {
  if (auto *line = qobject_cast<TStatusLine *>(object))
    return new StatusLineAccessible(line);
  return nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget *parent) : QLabel(parent) {
  // A function's static is initialised once, so further lines do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&MakeStatusLineAccessible);
    return true;
  }();
  (void)installed;
}
