#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace veltrune {

// The rows of a list that the store republishes whole, kept by their records' ids: a row whose
// id stays listed is kept (with whatever state it holds), a new id gets a new row, an id no
// longer listed loses its row, and the rows are laid out in the list's order. The rows live in
// box(), stacked without spacing; the box owns them.
template <typename Row> class KeyedRowList {
public:
    KeyedRowList() : m_box(new QWidget), m_layout(new QVBoxLayout(m_box)) {
        m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    KeyedRowList(const KeyedRowList&) = delete;
    KeyedRowList& operator=(const KeyedRowList&) = delete;

    QWidget* box() const { return m_box; }

    // Follows `order` (the listed ids, in order); `make` makes the row of a new id.
    void follow(const QStringList& order, const std::function<Row*()>& make) {
        if (order == m_order) {
            return;
        }
        QHash<QString, Row*> kept;
        for (const QString& id : order) {
            Row* row = m_rows.take(id);
            kept.insert(id, row ? row : make());
        }
        qDeleteAll(m_rows);
        m_rows = kept;
        for (const QString& id : order) {
            m_layout->removeWidget(m_rows.value(id));
        }
        for (const QString& id : order) {
            m_layout->addWidget(m_rows.value(id));
        }
        m_order = order;
    }

    Row* row(const QString& id) const { return m_rows.value(id); }

    // The rows in the list's order.
    QList<Row*> rows() const {
        QList<Row*> shown;
        for (const QString& id : m_order) {
            shown << m_rows.value(id);
        }
        return shown;
    }

private:
    QWidget* m_box;
    QVBoxLayout* m_layout;
    QHash<QString, Row*> m_rows;
    QStringList m_order;
};

} // namespace veltrune
