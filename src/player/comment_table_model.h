#pragma once
// The comment table of the title screen: the store's records whose body or user
// id contains the search text (lower-cased on both sides), in store order; the
// first 300 of them as rows, those the filters hide marked; and the header's
// counts.
#include "comments/comment_store.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace lumaflux {

class CommentTableModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY countsChanged)

public:
    static constexpr int kMaxRows = 300;

    enum Role { TimeTextRole = Qt::UserRole + 1, BodyRole, CommandsRole, UserIdRole, VposMsRole, HiddenRole };

    explicit CommentTableModel(CommentStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    // Editing the search field refreshes the table.
    void setSearchText(const QString& text);
    int totalCount() const { return m_totalCount; }
    int visibleCount() const { return m_visibleCount; }
    // Records the viewer's filters hide (listed all the same, marked).
    int hiddenCount() const { return m_hiddenCount; }

    // Refreshes the filtered view, the rows and the counts.
    Q_INVOKABLE void renderTable();
    // The store record shown in a row, or nullptr.
    const Comment* commentAt(int row) const;

signals:
    void searchTextChanged();
    void countsChanged();

private:
    void refreshLoweredTexts();

    CommentStore& m_store;
    QString m_searchText;
    int m_totalCount = 0;
    int m_visibleCount = 0;
    int m_hiddenCount = 0;
    std::vector<size_t> m_rows; // store indices of the shown rows
    // Lower-cased bodies and user ids, remade when the store changes.
    quint64 m_loweredVersion = ~quint64(0);
    std::vector<QString> m_loweredBodies;
    std::vector<QString> m_loweredUserIds;
};

// A cell's text: line breaks and runs of white space shown as single spaces.
QString cellText(QStringView text);

} // namespace lumaflux
