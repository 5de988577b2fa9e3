#pragma once

#include "app/core/TreeNode.h"
#include "platform/FileFingerprint.h"

#include <QAbstractItemModel>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

namespace Quillory {

// The date tree's nodes, shown by the tree view. Nothing here sorts on its
// own: nodes keep the order they were loaded or added in until sort() runs,
// which the main window does when it paints. Lists that may be out of order
// are remembered, so that a paint with nothing to do costs nothing.
class TreeNodes final : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TreeNodes(QObject *parent = nullptr);
    ~TreeNodes() override;

    // The pictures by image index, as the view's decoration (icons made by
    // the window layer); a node whose image index has none shows none.
    void setImages(QVariantList images);

    bool isEmpty() const { return m_root.children.empty(); }
    const std::vector<std::unique_ptr<TreeNode>> &roots() const { return m_root.children; }

    // Adds a node as the last child of parent (the last root when parent is
    // null). The node gets no image; callers apply the image rule.
    TreeNode *add(TreeNode *parent, const QByteArray &text);
    void remove(TreeNode *node);
    bool setText(TreeNode *node, const QByteArray &text);

    // The node with these labels from the top down, each found among its
    // siblings by its text or, when there is none, added as the last one
    // (added() is told of each new node). Returns the last.
    template<typename Labels, typename Added>
    TreeNode *findOrAdd(const Labels &labels, Added added);

    // Both pictures of a node show its level: year, month, day.
    static void applyImageRule(TreeNode *node);

    // Why a label typed by the person cannot be kept, in the words the
    // person sees; empty when it can.
    static QString refusal(const QString &label);

    // A node's entry title: the labels of its path joined, root first.
    static QByteArray title(const TreeNode *node);

    // Pre-order, first root first.
    void forEach(const std::function<void(TreeNode *)> &visit) const;

    // What reading the index file came to. A problem is in the words
    // loadFromFile raises it in: the file cannot be opened (tree
    // untouched), or a line is too deep (nodes read so far kept).
    struct FileRead
    {
        enum Status { Whole, NoFile, Problem };
        Status status = Whole;
        QString problem;
    };
    // wholeFileRead() tells afterwards whether every byte of an existing
    // file went into the tree.
    // A symbolic link at the name reads as no file: what it points to is
    // never read.
    FileRead readFile(const QString &fileName);
    // The same as the loader does it: AppError for a problem, and for no
    // file at all.
    void loadFromFile(const QString &fileName);
    // Replaces the file (AtomicFile); true when a symbolic link stood at
    // the name and gave way to the file. AppError when it cannot be written.
    bool saveToFile(const QString &fileName);
    QByteArray toBytes() const;
    bool wholeFileRead() const { return m_wholeFileRead; }
    // The index file as this tree last read or wrote it; nothing when there
    // was no file to read. Another program's change shows against it.
    const std::optional<FileFingerprint> &fileOnDisk() const { return m_fileOnDisk; }
    // The bytes the tree lacks are safe elsewhere: the file may be replaced.
    void setUnreadKept() { m_wholeFileRead = true; }

    using Compare = std::function<int(const TreeNode *, const TreeNode *)>;
    // Puts every sibling list that may be out of order into compare's order
    // (stable). Returns whether any node moved.
    bool sortSiblings(const Compare &compare);

    // The text decoded for the screen, made when first asked for: most
    // nodes of a long journal are never shown in a run.
    const QString &shown(const TreeNode *node) const;

    TreeNode *node(const QModelIndex &index) const;
    QModelIndex indexOf(const TreeNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A label edit was refused (refusal() says why).
    void textRefused(const QString &notice);

private:
    TreeNode *container(TreeNode *parent) { return parent ? parent : &m_root; }
    void queue(TreeNode *parent);
    void renumber(TreeNode *parent, size_t from);

    void forget(const TreeNode *node);

    TreeNode m_root;
    QByteArray m_fileBytes; // what node texts read from the file point into
    mutable QHash<const TreeNode *, QString> m_shown;
    QVariantList m_images;
    std::vector<TreeNode *> m_queued;
    bool m_wholeFileRead = true;
    std::optional<FileFingerprint> m_fileOnDisk;
};

template<typename Labels, typename Added>
TreeNode *TreeNodes::findOrAdd(const Labels &labels, Added added)
{
    TreeNode *parent = nullptr;
    for (const QByteArray &label : labels) {
        TreeNode *match = nullptr;
        for (const auto &candidate : container(parent)->children) {
            if (candidate->text == label) {
                match = candidate.get();
                break;
            }
        }
        if (!match) {
            match = add(parent, label);
            added(match);
        }
        parent = match;
    }
    return parent;
}

} // namespace Quillory
