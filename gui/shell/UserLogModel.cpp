/*
 * Presents a file of fixed-length, comma-separated records as a read-only table. Refresh only
 * counts the records; data then seeks to the row's offset, reads one record and splits it, keeping
 * no rows in memory. SetPath does not recount, so Refresh must follow it.
 */
#include "gui/shell/UserLogModel.h"

namespace qv::gui {

// The record "10:15,2,ana,0,Hola" padded with spaces gives hora "10:15", level 2, usuario "ana",
// bbdd "-" and mensaje "Hola".
UserLogRow ParseUserLogRecord(const QByteArray& record) {
  const QStringList f = QString::fromUtf8(record).split(QLatin1Char(','), Qt::KeepEmptyParts);
  UserLogRow row;
  if (f.size() > 0) row.hora = f[0];
  if (f.size() > 1) {
    bool ok = false;
    const int level = f[1].trimmed().toInt(&ok);
    row.level = ok ? level : -1;
  }
  if (f.size() > 2) row.usuario = f[2];
  if (f.size() > 3) {
    const QString o = f[3].trimmed();
    row.bbdd = (o.isEmpty() || o == QLatin1String("(null)") || o == QLatin1String("0")) ? QStringLiteral("-") : o;
  }
  if (f.size() > 4) row.mensaje = f[4].trimmed();
  return row;
}

UserLogModel::UserLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void UserLogModel::SetPath(const QString& path) {
  path_ = path;
  if (file_.isOpen()) file_.close();
  file_.setFileName(path);
  (void)file_.open(QIODevice::ReadOnly);
}

void UserLogModel::Refresh() {
  beginResetModel();
  if (!file_.isOpen() && !path_.isEmpty()) (void)file_.open(QIODevice::ReadOnly);
  // The size as it is on disk now (another program appends to the file).
  const qint64 size = file_.isOpen() ? QFileInfo(path_).size() : 0;
  // Division drops a record still being written: 1250 bytes count as 2 rows, and the last 250
  // bytes show once the record is whole and Refresh runs again.
  count_ = static_cast<int>(size / kLogRecordSize);
  endResetModel();
}

int UserLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int UserLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

UserLogRow UserLogModel::Row(int row) const {
  if (!file_.isOpen() || row < 0 || row >= count_) return {};
  if (!file_.seek(static_cast<qint64>(row) * kLogRecordSize)) return {};
  return ParseUserLogRecord(file_.read(kLogRecordSize));
}

QVariant UserLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Other roles are turned away before Row, because each call to it reads the file.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) return {};
  const UserLogRow r = Row(index.row());
  switch (index.column()) {
    case 0:
      // A level of -1, or one beyond the pictures supplied, leaves the cell without a picture.
      if (role == Qt::DecorationRole && r.level >= 0 && r.level < static_cast<int>(icons_.size()))
        return icons_[static_cast<size_t>(r.level)];
      return {};
    case 1: return role == Qt::DecorationRole ? QVariant() : QVariant(r.hora);
    case 2: return role == Qt::DecorationRole ? QVariant() : QVariant(r.usuario);
    case 3: return role == Qt::DecorationRole ? QVariant() : QVariant(r.bbdd);
    case 4: return role == Qt::DecorationRole ? QVariant() : QVariant(r.mensaje);
  }
  return {};
}

QVariant UserLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[] = {"", "Hora", "Usuario", "BBDD", "Mensaje"};
  return section >= 0 && section < 5 ? QString::fromUtf8(kTitles[section]) : QString();
}

}  // namespace qv::gui
