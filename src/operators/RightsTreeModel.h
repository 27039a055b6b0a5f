#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The rights of one operator slot as a tree with a check box on every node:
//   访问权限  the access headings (UserRight rows below 60 of group "Z"); the items of the
//             k-th heading (group k) are not shown and always take their heading's state
//   编辑权限  the edit headings (rows from 60 on, group "Z"), each with the rows of groups
//             "1"-"6" that follow it
// Ticking a node gives all of its descendants the same state. Every node whose state
// changes is marked, and save() writes the marked nodes of the loaded slot. Without
// editing allowed (setEditable) no check box can be changed.
class RightsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class NodeKind { AccessRoot, EditRoot, AccessHeading, EditHeading, EditItem };
    enum Role { KeyRole = Qt::UserRole + 1 };

    // One stored change: the value of row `key` (and, for an access heading, of every row
    // of its group) for the loaded slot.
    struct Update
    {
        int key = 0;
        bool granted = false;
        bool accessHeading = false;
        QString group; // the heading's position among the access headings, from "1"
    };

    enum class SaveResult { Saved, BadSlot, ReadOnly, DatabaseError };

    explicit RightsTreeModel(QObject *parent = nullptr);
    ~RightsTreeModel() override;

    // Reads the rights of the slot into the tree (unmarked). False on a bad slot or a
    // database error; the tree is then empty.
    bool load(int slot);
    // Empties the tree (slot() becomes -1).
    void clear();
    int slot() const { return m_slot; }

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Ticks or unticks the node and all its descendants. False when editing is not allowed
    // or the index is not a node of this tree.
    bool setChecked(const QModelIndex &index, bool checked);
    bool isChecked(const QModelIndex &index) const;
    // The node of a UserRight row (roots have none); invalid when not shown.
    QModelIndex indexOfKey(int key) const;
    QModelIndex accessRoot() const;
    QModelIndex editRoot() const;
    NodeKind kindOf(const QModelIndex &index) const;

    // The marked nodes that are stored, in tree order (roots and edit headings are not).
    QList<Update> pendingUpdates() const;
    bool hasMarks() const;

    // Writes pendingUpdates() for the loaded slot in one transaction and clears the marks.
    // BadSlot: the loaded slot is not 0-9; ReadOnly: editing is not allowed (nothing is
    // written); DatabaseError: nothing was written, the marks stay.
    SaveResult save();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The operator changed at least one check box.
    void ticked();

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    void setTree(std::vector<std::unique_ptr<Node>> roots, int slot);
    void checkBranch(Node *node, bool checked);

    std::vector<std::unique_ptr<Node>> m_roots;
    int m_slot = -1;
    bool m_editable = false;
};
