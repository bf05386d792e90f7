#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

namespace corvella {

// A list of rows for the contact screens' views. Each row is a map from role name to value,
// built once by the screen's state from a server record; the whole list is replaced on every
// load, never patched, so a view never sees a half-updated row.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // `roles`: the keys of every row, in the order of their role numbers.
    explicit ContactListModel(QStringList roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The row's map; empty for a position outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // By role name, for tests and callers that know one field.
    QVariant value(int row, const QString &role) const { return get(row).value(role); }

    void setRows(QList<QVariantMap> rows);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace corvella
