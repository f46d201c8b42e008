/*
 * Presents a booking record as a two-level tree: groups by kind of element, and under each group
 * its elements as lines of text. setRecord() rebuilds groups and rows in one model reset and fixes
 * the time limit warning for the time it is given; data(), index() and parent() then just read
 * that state. The internal id of an index tells the levels apart, so its row means nothing until
 * the id has been looked at. Elements are found by their number, where 0 stands for a row that has
 * none.
 */
#include "screens/record/record_tree_model.h"

#include <QColor>

#include "style/icons.h"
#include "style/theme.h"

namespace {

using Kind = RecordElementKind;

// Group rows have no parent; element rows carry their group's row + 1.
constexpr quintptr kGroupId = 0;

QString groupTitle(Kind kind) {
    switch (kind) {
    case Kind::Name:
        return RecordTreeModel::tr("旅客");
    case Kind::Segment:
        return RecordTreeModel::tr("航段");
    case Kind::Contact:
        return RecordTreeModel::tr("联系方式");
    case Kind::TimeLimit:
        return RecordTreeModel::tr("出票时限");
    case Kind::Document:
        return RecordTreeModel::tr("证件");
    case Kind::Remark:
        return RecordTreeModel::tr("备注");
    case Kind::Fare:
        return RecordTreeModel::tr("运价");
    case Kind::Office:
        return RecordTreeModel::tr("营业部");
    case Kind::Other:
        break;
    }
    return RecordTreeModel::tr("其他");
}

// Finds the segment by the element number both lists share; empty if none matches, and the callers
// then fall back to the element's own text or the default colour.
std::optional<RecordSegment> segmentOf(const BookingRecordModel& record, int number) {
    for (const RecordSegment& segment : record.segments) {
        if (segment.number == number)
            return segment;
    }
    return std::nullopt;
}

} // namespace

RecordTreeModel::RecordTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

QString RecordTreeModel::elementText(const BookingRecordModel& record,
                                     const RecordElement& element) {
    const QString head = QStringLiteral("%1. ").arg(element.number);
    if (element.kind == Kind::Segment) {
        // Built from the parsed fields: element 2 with flight CZ3249, class Y, 20DEC, weekday FR,
        // PEK to SHA, HK, 1 seat, 0800 to 1000 reads "2. CZ3249 Y 20DEC(FR) PEK-SHA HK1
        // 0800-1000"; an arrival next day adds "+1".
        if (const std::optional<RecordSegment> s = segmentOf(record, element.number)) {
            return head + QStringLiteral("%1 %2 %3(%4) %5-%6 %7%8 %9")
                              .arg(s->flight, s->bookingClass, s->day, s->weekday, s->origin,
                                   s->destination, s->status, QString::number(s->seats),
                                   s->departs + QLatin1Char('-') + s->arrives +
                                       (s->arrivesNextDay ? QStringLiteral("+1") : QString()));
        }
    }
    return head + element.text;
}

void RecordTreeModel::setRecord(const std::optional<BookingRecordModel>& record,
                                const QDateTime& now) {
    beginResetModel();
    m_record = record;
    m_groups.clear();
    // Set before the loop, which reads it for the time limit's text.
    m_warning = record && record->timeLimitIsNear(now);
    if (record) {
        for (const RecordElement& element : record->elements) {
            // Groups appear in the order their kinds first occur in the record, and a kind that is
            // absent gets no title.
            auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                      [&](const Group& g) { return g.kind == element.kind; });
            if (group == m_groups.end()) {
                m_groups.append({groupTitle(element.kind), element.kind, {}});
                // Appending may move the list's storage, so the iterator is taken anew.
                group = m_groups.end() - 1;
            }
            QString text = elementText(*record, element);
            if (element.kind == Kind::TimeLimit && m_warning)
                text += tr("（出票时限不足 2 小时）");
            group->rows.append({element, text});
        }
        if (!record->price.isEmpty()) {
            auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                      [](const Group& g) { return g.kind == Kind::Fare; });
            if (group == m_groups.end()) {
                m_groups.append({groupTitle(Kind::Fare), Kind::Fare, {}});
                group = m_groups.end() - 1;
            }
            // Price lines are not numbered elements of the record and get number 0, which keeps
            // them out of cancelling by number. They share the fare group with the record's own
            // fare elements if it has some.
            for (const QString& line : record->price)
                group->rows.append({RecordElement{0, Kind::Fare, line}, line.trimmed()});
        }
    }
    endResetModel();
}

// Gives the first row with the number. Price lines all have 0, so a caller has to rule out 0
// itself.
QModelIndex RecordTreeModel::indexOfElement(int number) const {
    for (int g = 0; g < m_groups.size(); ++g) {
        const QList<Row>& rows = m_groups.at(g).rows;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r).element.number == number)
                return createIndex(r, 0, quintptr(g + 1));
        }
    }
    return {};
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, 0, kGroupId) : QModelIndex();
    // Only group rows have children. For the group in row 2 the elements get id 3, and parent()
    // turns 3 back into row 2.
    if (parent.internalId() != kGroupId || parent.row() >= m_groups.size() ||
        row >= m_groups.at(parent.row()).rows.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex RecordTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kGroupId);
}

int RecordTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != kGroupId || parent.row() >= m_groups.size())
        return 0;
    return int(m_groups.at(parent.row()).rows.size());
}

int RecordTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant RecordTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupId) {
        const Group& group = m_groups.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return group.title;
        // With number 0 a title cannot be cancelled, as the panel asks for a number above 0.
        case ElementNumberRole:
            return 0;
        case ElementKindRole:
            return -1;
        case Qt::ForegroundRole:
            return Theme::color(Theme::grey);
        default:
            return {};
        }
    }
    const Group& group = m_groups.at(int(index.internalId() - 1));
    const Row& row = group.rows.at(index.row());
    const bool warns = row.element.kind == Kind::TimeLimit && m_warning;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return row.text;
    case ElementNumberRole:
        return row.element.number;
    case ElementKindRole:
        return int(row.element.kind);
    case WarningRole:
        return warns;
    case Qt::DecorationRole:
        if (warns)
            return Icons::icon(QStringLiteral("warning"), Theme::color(Theme::orange), 16);
        return {};
    case Qt::ForegroundRole: {
        // A time limit that is near comes first; otherwise just segments are coloured, by their
        // status. An empty value leaves the colour to the view.
        if (warns)
            return Theme::color(Theme::orange);
        if (row.element.kind != Kind::Segment || !m_record)
            return {};
        const std::optional<RecordSegment> segment = segmentOf(*m_record, row.element.number);
        if (!segment)
            return {};
        switch (record_status::tone(segment->status)) {
        case record_status::Tone::Refused:
            return Theme::color(Theme::error);
        case record_status::Tone::Confirmed:
            return Theme::color(Theme::primary);
        case record_status::Tone::Other:
            return {};
        }
        return {};
    }
    default:
        return {};
    }
}
