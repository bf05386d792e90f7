/*
 * Serves a flat list of maps to QML views. Role numbers start at Qt::UserRole and follow the order
 * of the names given at construction, so data() turns a role number back into a key and reads that
 * key from the row's map. setRows swaps the whole list inside one model reset.
 */
#include "features/contacts/contact_list_model.h"

namespace corvella {

ContactListModel::ContactListModel(QStringList roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
}

int ContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // With the contacts roles, Qt::UserRole + 2 reads key 2, "letter". A role below UserRole or
    // past the last name yields an empty value.
    const qsizetype key = role - Qt::UserRole;
    if (key < 0 || key >= m_roles.size()) {
        return {};
    }
    return m_rows.at(index.row()).value(m_roles.at(key));
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i) {
        names.insert(Qt::UserRole + int(i), m_roles.at(i).toUtf8());
    }
    return names;
}

QVariantMap ContactListModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap();
}

void ContactListModel::setRows(QList<QVariantMap> rows)
{
    // Measured before the move empties `rows`. The reset alone makes views reread, so countChanged
    // is sent only when the size differs.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges) {
        Q_EMIT countChanged();
    }
}

} // namespace corvella
