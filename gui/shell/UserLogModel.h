// The user log as a list: a model that holds only the number of whole
// 500-byte records of the file and reads a record from the file each time a
// row is asked for, so that a log of any size opens at once. Columns: the
// level (as its picture), "Hora", "Usuario", "BBDD" and "Mensaje".
#pragma once

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>
#include <memory>
#include <vector>

namespace qv::gui {

inline constexpr qint64 kLogRecordSize = 500;

// The fields of one record as the list shows them.
struct UserLogRow {
  int level = -1;        // -1: not a number (no picture)
  QString hora, usuario, bbdd, mensaje;
};
// Splits a record at every ',' (empty fields kept, nothing trimmed) and
// picks the shown fields; a record of fewer fields shows those it has.
UserLogRow ParseUserLogRecord(const QByteArray& record);

class UserLogModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit UserLogModel(QObject* parent = nullptr);

  // Opens the file for reading (it may not exist yet: it is opened at the
  // next refresh that finds it).
  void SetPath(const QString& path);
  const QString& Path() const { return path_; }
  // Recounts the whole records; the list is rebuilt.
  void Refresh();
  // Pictures of the levels 0 to 3.
  void SetLevelIcons(std::vector<QIcon> icons) { icons_ = std::move(icons); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  UserLogRow Row(int row) const;

 private:
  QString path_;
  mutable QFile file_;
  int count_ = 0;
  std::vector<QIcon> icons_;
};

}  // namespace qv::gui
