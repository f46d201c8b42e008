#pragma once

// The record as a small tree for the panel's view: one group per kind of
// element (names, segments, contacts ...), each element a row whose text is
// also its accessible name. Statuses carry the screen's colours; a time limit
// that is near carries a warning mark.

#include <QAbstractItemModel>
#include <QDateTime>
#include <QList>
#include <optional>

#include "record/booking_record_model.h"

class RecordTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        ElementNumberRole = Qt::UserRole + 1, // int; 0 for a group
        ElementKindRole,                      // int (RecordElementKind); -1 for a group
        WarningRole,                          // bool: the time limit is near
    };

    explicit RecordTreeModel(QObject* parent = nullptr);

    // Shows `record` (none: empty), with the time limit judged against `now`.
    void setRecord(const std::optional<BookingRecordModel>& record, const QDateTime& now);
    const std::optional<BookingRecordModel>& record() const { return m_record; }
    bool hasWarning() const { return m_warning; }

    // The index of element `number`, if shown.
    QModelIndex indexOfElement(int number) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A row's text: "3. CZ3249 Y 20DEC(MO) PEK-SHA HK2 0639-0808".
    static QString elementText(const BookingRecordModel& record, const RecordElement& element);

private:
    struct Row {
        RecordElement element;
        QString text;
    };
    struct Group {
        QString title;
        RecordElementKind kind;
        QList<Row> rows;
    };

    std::optional<BookingRecordModel> m_record;
    QList<Group> m_groups;
    bool m_warning = false;
};
