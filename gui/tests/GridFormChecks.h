// Checks shared by the tests of the grid forms (export, import, link-table
// editor): the header with its picture, colour strip and caption band, the
// column move taken back after a title click and the export command's save
// dialog. Each answers an empty text when it holds, else what went wrong.
#pragma once

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include "gui/shell/GridForms.h"

namespace qv::guitest {

inline QString CheckGridHeader(const QWidget& form, const QString& subtitle, const QString& band) {
  const auto* picture = form.findChild<QLabel*>(QStringLiteral("imgCabecera"));
  if (!picture || picture->pixmap().isNull()) return QStringLiteral("no header picture");
  if (!form.findChild<QWidget*>(QStringLiteral("pnAPPColor"))) return QStringLiteral("no colour strip");
  const auto* sub = form.findChild<QLabel*>(QStringLiteral("lbCabeceraSubtitulo"));
  if (!sub || sub->text() != subtitle) return QStringLiteral("subtitle: ") + (sub ? sub->text() : QString());
  const auto* b = form.findChild<QLabel*>(QStringLiteral("lbBanda"));
  if (!b || b->text() != band) return QStringLiteral("band: ") + (b ? b->text() : QString());
  return {};
}

// Clicks the title of logical column `title`, then drags the column at
// position 1 to position 3 twice: the first move goes back, the second
// stands.
inline QString CheckMoveUndoneAfterTitleClick(QTableView* grid, int title) {
  QHeaderView* h = grid->horizontalHeader();
  if (h->count() < 4) return QStringLiteral("too few columns");
  const int moved = h->logicalIndex(1);
  emit h->sectionClicked(title);
  h->moveSection(1, 3);
  if (h->visualIndex(moved) != 1) return QStringLiteral("the move after a title click stood");
  h->moveSection(1, 3);
  if (h->visualIndex(moved) != 3) return QStringLiteral("a later move was taken back");
  h->moveSection(3, 1);
  return {};
}

// Answers the save dialog with `path` and `kind`, runs the form's export
// command and says whether the file was written.
inline bool RunExportCommand(QWidget& form, const QString& path, int kind) {
  auto* action = form.findChild<QAction*>(QStringLiteral("acExport"));
  if (!action) return false;
  qv::gui::DialogoExportacion() = [path, kind](QWidget*, int* k) {
    *k = kind;
    return path;
  };
  QFile::remove(path);
  action->trigger();
  qv::gui::DialogoExportacion() = nullptr;
  return QFile::exists(path);
}

}  // namespace qv::guitest
