/*
 * Builds the two-part rights tree of one slot from UserRight rows, shows it to Qt views through
 * QAbstractItemModel, and writes changed check states back. load() reads both parts before
 * building anything, then swaps the new nodes in with a model reset. setChecked and setData tick
 * whole branches and mark each node that changed. save() turns the marked nodes into updates of
 * the slot's column in one transaction and clears the marks only after the commit. Parents own
 * their nodes through unique_ptr, and each QModelIndex carries a raw Node pointer, so indexes go
 * stale at every reset.
 */
#include "operators/RightsTreeModel.h"

#include "core/Database.h"
#include "operators/OperatorTable.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

// One tree node. row is its position among its parent's children, or among the roots, and is what
// createIndex gets. marked records a state change since the last load or save. For access
// headings, group holds the 1-based position that save uses.
struct RightsTreeModel::Node
{
    NodeKind kind = NodeKind::AccessRoot;
    int key = -1;
    QString name;
    QString group;
    bool checked = false;
    bool marked = false;
    Node *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    // Children are only ever added here, so row always equals the child's index in children.
    Node *add(std::unique_ptr<Node> child)
    {
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
};

namespace {

// Rows with a UserKey from this value on belong to the edit part. The access-heading update in
// save() stays below it.
constexpr int FirstEditKey = 60;

struct RightRow
{
    QString name;
    QString group;
    int key = 0;
    // True only when the slot's column holds exactly "1".
    bool granted = false;
};

// Reads the rows of one part of the tree for one slot, in table order.
bool readRows(int slot, const QString &where, QList<RightRow> &rows)
{
    QSqlQuery q(Db::switchDb());
    // The slot's column is aliased URight. The where text is inserted as it stands, so callers
    // pass only fixed conditions.
    q.prepare(QStringLiteral("SELECT RightName, RightGrp, UserKey, %1 AS URight FROM UserRight WHERE %2 "
                             "ORDER BY UserKey")
                  .arg(OperatorTable::column(slot), where));
    if (!q.exec()) {
        qWarning("rights tree: %s", qPrintable(q.lastError().text()));
        return false;
    }
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(),
                     q.value(3).toString() == QLatin1String("1")});
    return true;
}

} // namespace

RightsTreeModel::RightsTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
}

RightsTreeModel::~RightsTreeModel() = default;

bool RightsTreeModel::load(int slot)
{
    // Both parts are read before the tree changes. If either read fails, the tree is emptied
    // rather than left half built.
    QList<RightRow> access;
    QList<RightRow> edit;
    if (!OperatorTable::isSlot(slot)
        || !readRows(slot, QStringLiteral("RightGrp = 'Z' AND UserKey < 60"), access)
        || !readRows(slot, QStringLiteral("RightGrp IN ('Z', '1', '2', '3', '4', '5', '6') AND UserKey > 59"), edit)) {
        clear();
        return false;
    }

    std::vector<std::unique_ptr<Node>> roots;
    auto accessRoot = std::make_unique<Node>();
    accessRoot->kind = NodeKind::AccessRoot;
    accessRoot->name = QStringLiteral("访问权限");
    int position = 0;
    for (const RightRow &r : access) {
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::AccessHeading;
        n->key = r.key;
        n->name = r.name;
        // Access headings are numbered from 1 in key order. The third one gets group "3", which
        // save uses to give the rows of group "3" that heading's state.
        n->group = QString::number(++position);
        n->checked = r.granted;
        accessRoot->add(std::move(n));
    }

    auto editRoot = std::make_unique<Node>();
    editRoot->kind = NodeKind::EditRoot;
    editRoot->name = QStringLiteral("编辑权限");
    editRoot->row = 1;
    Node *heading = nullptr;
    // Edit rows arrive in key order. Each "Z" row starts a heading, and rows of groups 1 to 6 go
    // under the last heading seen, or straight under the edit root if no heading came before them.
    for (const RightRow &r : edit) {
        auto n = std::make_unique<Node>();
        n->key = r.key;
        n->name = r.name;
        n->group = r.group;
        n->checked = r.granted;
        if (r.group == QLatin1String("Z")) {
            n->kind = NodeKind::EditHeading;
            heading = editRoot->add(std::move(n));
        } else {
            n->kind = NodeKind::EditItem;
            (heading ? heading : editRoot.get())->add(std::move(n));
        }
    }

    roots.push_back(std::move(accessRoot));
    roots.push_back(std::move(editRoot));
    // The slot is remembered for save. Marks start cleared because the new nodes are unmarked.
    setTree(std::move(roots), slot);
    return true;
}

void RightsTreeModel::clear()
{
    setTree({}, -1);
}

void RightsTreeModel::setTree(std::vector<std::unique_ptr<Node>> roots, int slot)
{
    beginResetModel();
    m_roots = std::move(roots);
    // The roots are renumbered here, so the row that load sets on the edit root has no effect.
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_roots[i]->row = int(i);
    m_slot = slot;
    endResetModel();
}

void RightsTreeModel::setEditable(bool editable)
{
    // An unchanged value returns early and avoids a needless model reset.
    if (m_editable == editable)
        return;
    beginResetModel(); // the flags of every node change
    m_editable = editable;
    endResetModel();
}

RightsTreeModel::Node *RightsTreeModel::nodeOf(const QModelIndex &index) const
{
    // Indexes from another model are refused, because their internal pointer is not a Node of this
    // tree.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

QModelIndex RightsTreeModel::indexOf(const Node *node) const
{
    return node ? createIndex(node->row, 0, const_cast<Node *>(node)) : QModelIndex();
}

void RightsTreeModel::checkBranch(Node *node, bool checked)
{
    // Only nodes whose state actually changes are marked and reported. The walk still goes down
    // the whole branch, so children that differ from an already matching parent are set too.
    if (node->checked != checked) {
        node->checked = checked;
        node->marked = true;
        const QModelIndex i = indexOf(node);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    }
    for (auto &child : node->children)
        checkBranch(child.get(), checked);
}

bool RightsTreeModel::setChecked(const QModelIndex &index, bool checked)
{
    Node *node = nodeOf(index);
    if (!node || !m_editable)
        return false;
    checkBranch(node, checked);
    // ticked is emitted on every accepted call, even when no node changed state.
    Q_EMIT ticked();
    return true;
}

bool RightsTreeModel::isChecked(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    return node && node->checked;
}

QModelIndex RightsTreeModel::indexOfKey(int key) const
{
    // A depth-first search in tree order: children are pushed in reverse so the first child is
    // popped first. The first non-root node with the key wins.
    std::vector<const Node *> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        // Roots are skipped explicitly, so asking for key -1 returns no index.
        if (n->key == key && n->kind != NodeKind::AccessRoot && n->kind != NodeKind::EditRoot)
            return indexOf(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return QModelIndex();
}

QModelIndex RightsTreeModel::accessRoot() const
{
    return m_roots.size() > 0 ? indexOf(m_roots[0].get()) : QModelIndex();
}

QModelIndex RightsTreeModel::editRoot() const
{
    return m_roots.size() > 1 ? indexOf(m_roots[1].get()) : QModelIndex();
}

RightsTreeModel::NodeKind RightsTreeModel::kindOf(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    // An invalid index also yields AccessRoot.
    return node ? node->kind : NodeKind::AccessRoot;
}

QList<RightsTreeModel::Update> RightsTreeModel::pendingUpdates() const
{
    QList<Update> updates;
    std::vector<const Node *> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        // Only access headings and edit items produce updates. Marked roots and edit headings are
        // walked through but not stored.
        if (n->marked && n->kind == NodeKind::AccessHeading)
            updates.append({n->key, n->checked, true, n->group});
        else if (n->marked && n->kind == NodeKind::EditItem)
            updates.append({n->key, n->checked, false, QString()});
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return updates;
}

bool RightsTreeModel::hasMarks() const
{
    // Builds the full update list, so each call walks the whole tree.
    return !pendingUpdates().isEmpty();
}

RightsTreeModel::SaveResult RightsTreeModel::save()
{
    // The slot becomes part of a column name: only 0-9 get that far.
    if (!OperatorTable::isSlot(m_slot))
        return SaveResult::BadSlot;
    // The slot check comes first, so a read-only tree with a bad slot reports BadSlot.
    if (!m_editable)
        return SaveResult::ReadOnly;
    const QList<Update> updates = pendingUpdates();
    const QString column = OperatorTable::column(m_slot);

    QSqlDatabase db = Db::switchDb();
    if (!db.transaction()) {
        qWarning("rights save: %s", qPrintable(db.lastError().text()));
        return SaveResult::DatabaseError;
    }
    QSqlQuery heading(db);
    QSqlQuery item(db);
    // An access heading updates its own row and every row of its group, both only below
    // FirstEditKey. Example: a heading with key 7 and group "2" sets the column for key 7 and for
    // all rows of group "2" under 60. The values are bound in the order value, group, key,
    // matching the placeholders.
    bool ok = heading.prepare(QStringLiteral("UPDATE UserRight SET %1 = ? "
                                             "WHERE (RightGrp = ? OR UserKey = ?) AND UserKey < %2")
                                  .arg(column)
                                  .arg(FirstEditKey))
        && item.prepare(QStringLiteral("UPDATE UserRight SET %1 = ? WHERE UserKey = ?").arg(column));
    // The first failed statement stops the loop, and the transaction is then rolled back, so no
    // update of this save remains.
    for (const Update &u : updates) {
        if (!ok)
            break;
        const QString value = u.granted ? QStringLiteral("1") : QStringLiteral("0");
        QSqlQuery &q = u.accessHeading ? heading : item;
        q.addBindValue(value);
        if (u.accessHeading)
            q.addBindValue(u.group);
        q.addBindValue(u.key);
        ok = q.exec();
        if (!ok)
            qWarning("rights save %s[%d]: %s", qPrintable(column), u.key, qPrintable(q.lastError().text()));
    }
    // A failed commit is handled like a failed statement. The marks stay, so a later save writes
    // the same updates again.
    if (!ok || !db.commit()) {
        db.rollback();
        return SaveResult::DatabaseError;
    }

    // Every node's mark is cleared only after the commit, so the next save writes only later
    // changes.
    std::vector<Node *> stack;
    for (auto &r : m_roots)
        stack.push_back(r.get());
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        n->marked = false;
        for (auto &c : n->children)
            stack.push_back(c.get());
    }
    return SaveResult::Saved;
}

QModelIndex RightsTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    // Top-level rows are the roots. Rows out of range, negative rows and columns other than 0 give
    // an invalid index.
    if (!parent.isValid())
        return row < int(m_roots.size()) ? indexOf(m_roots[size_t(row)].get()) : QModelIndex();
    const Node *p = nodeOf(parent);
    if (!p || row >= int(p->children.size()))
        return QModelIndex();
    return indexOf(p->children[size_t(row)].get());
}

QModelIndex RightsTreeModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    // Roots have a null parent, which indexOf turns into the invalid top-level index.
    return n ? indexOf(n->parent) : QModelIndex();
}

int RightsTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    const Node *p = nodeOf(parent);
    return p ? int(p->children.size()) : 0;
}

int RightsTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant RightsTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return n->name;
    case Qt::CheckStateRole: return n->checked ? Qt::Checked : Qt::Unchecked;
    // The UserRight key of the node, -1 for the roots.
    case KeyRole: return n->key;
    default: return QVariant();
    }
}

bool RightsTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, unticks the branch.
    return setChecked(index, value.toInt() == Qt::Checked);
}

Qt::ItemFlags RightsTreeModel::flags(const QModelIndex &index) const
{
    if (!nodeOf(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without editing no node is checkable, and setChecked refuses as well, so neither views nor
    // code can change a state.
    if (m_editable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
