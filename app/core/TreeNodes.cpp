/*
 * Holds a tree of byte-text nodes and serves it to Qt views as a one-column model. Reading a file
 * rebuilds the tree with texts that point into the kept file bytes; saving walks the nodes in
 * pre-order back into lines and records a fingerprint of what was written. A node caches its row,
 * so an index comes straight from the node, and code that shifts siblings must renumber them.
 * Adding, renaming and reading queue the parents whose children may be out of order, and
 * sortSiblings() empties that queue.
 */
#include "app/core/TreeNodes.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/FileMessages.h"
#include "platform/TreeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Quillory {

TreeNodes::TreeNodes(QObject *parent)
    : QAbstractItemModel(parent)
{
    // One above the years: add() gives a child its parent's level plus one, so roots get 0, and
    // title() stops climbing here.
    m_root.level = -1;
}

TreeNodes::~TreeNodes() = default;

void TreeNodes::setImages(QVariantList images)
{
    m_images = std::move(images);
}

void TreeNodes::applyImageRule(TreeNode *node)
{
    // The level doubles as the position in the list given to setImages(), so that list must run
    // year, month, day.
    node->imageIndex = node->level;
    node->selectedIndex = node->level;
}

QByteArray TreeNodes::title(const TreeNode *node)
{
    // Climbs from the node to its root, putting each label in front: 20日, then 11月20日, then
    // 2000年11月20日.
    QByteArray joined;
    for (const TreeNode *n = node; n && n->level >= 0; n = n->parent)
        joined.prepend(n->text);
    return joined;
}

const QString &TreeNodes::shown(const TreeNode *n) const
{
    // Decodes on the first request and answers from the cache afterwards, so whatever changes or
    // deletes a node must drop its entry. The reference points into the hash; copy the string
    // before asking for another node's.
    auto it = m_shown.find(n);
    if (it == m_shown.end())
        it = m_shown.insert(n, Cp932::decode(n->text));
    return *it;
}

TreeNode *TreeNodes::node(const QModelIndex &index) const
{
    // An invalid index gives null, not the hidden root; index() and rowCount() substitute the root
    // themselves.
    return index.isValid() ? static_cast<TreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TreeNodes::indexOf(const TreeNode *n) const
{
    // The hidden root has no index of its own: Qt's models name the top level by an invalid one.
    if (!n || n == &m_root)
        return {};
    // Trusts the cached row, so it is right only once renumber() has run after a removal or a
    // sort.
    return createIndex(n->row, 0, const_cast<TreeNode *>(n));
}

QModelIndex TreeNodes::index(int row, int column, const QModelIndex &parent) const
{
    const TreeNode *p = parent.isValid() ? node(parent) : &m_root;
    if (column != 0 || row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TreeNodes::parent(const QModelIndex &child) const
{
    const TreeNode *n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int TreeNodes::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TreeNode *p = parent.isValid() ? node(parent) : &m_root;
    return int(p->children.size());
}

int TreeNodes::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TreeNodes::data(const QModelIndex &index, int role) const
{
    const TreeNode *n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return shown(n);
    case Qt::DecorationRole:
        if (n->imageIndex >= 0 && n->imageIndex < m_images.size())
            return m_images.at(n->imageIndex);
        return {};
    default:
        return {};
    }
}

bool TreeNodes::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TreeNode *n = node(index);
    if (!n || role != Qt::EditRole)
        return false;
    const QString typed = value.toString();
    // Must come before the encoding below, which is dereferenced unchecked and relies on refusal()
    // having turned away what code page 932 cannot hold.
    if (const QString why = refusal(typed); !why.isEmpty()) {
        Q_EMIT textRefused(why);
        return false;
    }
    return setText(n, *Cp932::encode(typed));
}

Qt::ItemFlags TreeNodes::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QString TreeNodes::refusal(const QString &label)
{
    // The index file keeps one label per line and tells the levels apart by
    // leading tabs: a line break or a NUL would split the label into other
    // nodes at the next start, and a leading tab would move it a level down.
    if (label.contains(u'\r') || label.contains(u'\n') || label.contains(QChar::ParagraphSeparator)
        || label.contains(QChar::LineSeparator))
        return QStringLiteral("改行を含む名前にはできないため、名前は変わりません");
    if (label.contains(QChar(0)))
        return QStringLiteral("NUL 文字を含む名前にはできないため、名前は変わりません");
    // Only a leading tab counts as a level, so tabs further inside a label are accepted.
    if (label.startsWith(u'\t'))
        return QStringLiteral("タブで始まる名前にはできないため、名前は変わりません");
    if (const QString bad = Cp932::unencodable(label); !bad.isEmpty())
        return QStringLiteral("「%1」は日記に保存できない文字のため、名前は変わりません").arg(bad);
    return QString();
}

bool TreeNodes::setText(TreeNode *n, const QByteArray &text)
{
    n->text = text;
    // Dropped before dataChanged goes out, because a view answers that signal by asking for the
    // text again and would get the old one.
    m_shown.remove(n);
    // A new text can change the node's place among its siblings; it stays in its row until
    // sortSiblings() runs.
    queue(n->parent);
    const QModelIndex i = indexOf(n);
    Q_EMIT dataChanged(i, i);
    return true;
}

void TreeNodes::queue(TreeNode *parent)
{
    // Fewer than two children cannot be out of order. The flag keeps a parent from entering the
    // queue twice.
    if (!parent->childrenQueued && parent->children.size() > 1) {
        parent->childrenQueued = true;
        m_queued.push_back(parent);
    }
}

void TreeNodes::renumber(TreeNode *parent, size_t from)
{
    for (size_t i = from; i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
}

TreeNode *TreeNodes::add(TreeNode *parent, const QByteArray &text)
{
    TreeNode *p = container(parent);
    const int row = int(p->children.size());
    // Qt wants the announcement before the list changes and endInsertRows() after it; the new row
    // is the current child count.
    beginInsertRows(indexOf(p), row, row);
    auto n = std::make_unique<TreeNode>();
    n->text = text;
    n->parent = p;
    n->row = row;
    n->level = p->level + 1;
    TreeNode *raw = n.get();
    p->children.push_back(std::move(n));
    endInsertRows();
    queue(p);
    return raw;
}

void TreeNodes::remove(TreeNode *n)
{
    // Parent and row are copied first because the erase below frees the node, and its whole
    // subtree with it.
    TreeNode *p = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(p), row, row);
    // Has to run while the subtree still exists, since it walks the children to find their
    // entries.
    forget(n);
    p->children.erase(p->children.begin() + row);
    // Siblings after the gap move up before views hear of the end: with row 1 of four removed,
    // rows 2 and 3 become 1 and 2.
    renumber(p, size_t(row));
    endRemoveRows();
}

void TreeNodes::forget(const TreeNode *n)
{
    // Nothing may keep pointing at a subtree that goes.
    if (n->childrenQueued)
        m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), n), m_queued.end());
    m_shown.remove(n);
    for (const auto &c : n->children)
        forget(c.get());
}

void TreeNodes::forEach(const std::function<void(TreeNode *)> &visit) const
{
    // Visits a parent before its children, the order toBytes() needs so that a line's parent
    // stands above it. The visitor must not add or remove nodes, as the loops hold iterators into
    // the child lists.
    std::function<void(TreeNode *)> walk = [&](TreeNode *n) {
        visit(n);
        for (auto &c : n->children)
            walk(c.get());
    };
    for (auto &r : m_root.children)
        walk(r.get());
}

void TreeNodes::loadFromFile(const QString &fileName)
{
    // Turns the quiet result of readFile() into exceptions. After a Problem the tree may still
    // hold the nodes read before it.
    const FileRead read = readFile(fileName);
    switch (read.status) {
    case FileRead::Whole:
        return;
    case FileRead::NoFile:
        throw AppError(FileMessages::cannotOpen(fileName));
    case FileRead::Problem:
        throw AppError(read.problem);
    }
}

TreeNodes::FileRead TreeNodes::readFile(const QString &fileName)
{
    QFile file(fileName);
    // What a link at the name points to is never read: the save puts the
    // tree's own file in the link's place.
    if (QFileInfo(fileName).isSymLink()) {
        // With no fingerprint and nothing marked unread, the tree has no earlier file to compare
        // with or to keep. The nodes themselves stay as they were.
        m_fileOnDisk.reset();
        m_wholeFileRead = true;
        return {FileRead::NoFile, QString()};
    }
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_fileOnDisk.reset();
        // A missing file leaves nothing unread, but something that exists and cannot be opened as
        // a file, such as a folder, does.
        m_wholeFileRead = !QFileInfo::exists(fileName);
        if (m_wholeFileRead)
            return {FileRead::NoFile, QString()};
        return {FileRead::Problem, FileMessages::cannotOpen(fileName)};
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    m_fileOnDisk.reset();
    // After a failed read the bytes may be only part of the file, so no fingerprint is taken from
    // them.
    if (!readFailed)
        m_fileOnDisk = FileFingerprint::ofBytes(bytes);

    // The reset covers everything that refers to old nodes: the decoded texts, the queue and the
    // root's flag go with them. The old nodes are cleared before m_fileBytes is replaced, as their
    // texts point into its former contents.
    beginResetModel();
    m_shown.clear();
    m_root.children.clear();
    m_root.childrenQueued = false;
    m_queued.clear();
    // Node texts point into the file's bytes rather than each holding a
    // copy: a journal of decades has tens of thousands of nodes, and
    // start-up pays for every allocation.
    m_fileBytes = bytes;
    std::vector<TreeNode *> path; // the last node added at each level
    const TreeFile::Outcome parsed = TreeFile::parse(m_fileBytes, [&](int level, QByteArrayView text) {
        // Cuts the path back to the new node's ancestors. After a day at level 2 the path has
        // three nodes; a following month, level 1, leaves only the year, which becomes its parent.
        // A node may therefore be at most one level deeper than the one before it.
        path.resize(size_t(level));
        TreeNode *p = level == 0 ? &m_root : path.back();
        auto n = std::make_unique<TreeNode>();
        // Makes no copy, so the text is valid only while m_fileBytes keeps this buffer.
        n->text = QByteArray::fromRawData(text.data(), text.size());
        n->parent = p;
        n->row = int(p->children.size());
        n->level = level;
        path.push_back(n.get());
        p->children.push_back(std::move(n));
        queue(p);
    });
    // False when the parser stopped early or the read failed, which means the file holds bytes the
    // tree lacks.
    m_wholeFileRead = parsed.wholeFile && !readFailed;
    endResetModel();

    if (!parsed.error.isEmpty())
        return {FileRead::Problem, parsed.error};
    if (readFailed)
        return {FileRead::Problem, FileMessages::cannotOpen(fileName)};
    return {FileRead::Whole, QString()};
}

QByteArray TreeNodes::toBytes() const
{
    QByteArray out;
    forEach([&out](TreeNode *n) { TreeFile::appendLine(out, n->level, n->text); });
    return out;
}

bool TreeNodes::saveToFile(const QString &fileName)
{
    const QByteArray bytes = toBytes();
    bool replacedLink = false;
    if (!AtomicFile::write(fileName, bytes, nullptr, &replacedLink))
        throw AppError(FileMessages::cannotCreate(fileName));
    // Reached only after a successful write, so a failed save leaves the fingerprint of the
    // earlier file in place.
    m_fileOnDisk = FileFingerprint::ofBytes(bytes);
    return replacedLink;
}

bool TreeNodes::sortSiblings(const Compare &compare)
{
    if (m_queued.empty())
        return false;
    // Emptying the queue and clearing each flag lets later changes queue the same parents again.
    std::vector<TreeNode *> queued;
    queued.swap(m_queued);
    auto before = [&compare](const std::unique_ptr<TreeNode> &a, const std::unique_ptr<TreeNode> &b) {
        return compare(a.get(), b.get()) < 0;
    };

    std::vector<TreeNode *> unsorted;
    for (TreeNode *p : queued) {
        p->childrenQueued = false;
        // Lists already in order drop out here, so views get no layout signals when nothing would
        // move.
        if (!std::is_sorted(p->children.begin(), p->children.end(), before))
            unsorted.push_back(p);
    }
    if (unsorted.empty())
        return false;

    QList<QPersistentModelIndex> parents;
    for (TreeNode *p : unsorted)
        parents.append(QPersistentModelIndex(indexOf(p)));
    Q_EMIT layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Fetched after the signal, because views may create persistent indexes while handling it, and
    // before the sort, while their rows are still the old ones.
    const QModelIndexList persistent = persistentIndexList();
    for (TreeNode *p : unsorted) {
        std::stable_sort(p->children.begin(), p->children.end(), before);
        renumber(p, 0);
    }
    // Saved indexes, such as a view's selection, must follow their nodes. If siblings B, A become
    // A, B, an index on B still says row 0 while its node now says 1, so it is remapped. The node
    // pointers stay valid because sorting moves only the owning pointers.
    QModelIndexList from, to;
    for (const QModelIndex &i : persistent) {
        TreeNode *n = node(i);
        if (n && n->row != i.row()) {
            from.append(i);
            to.append(createIndex(n->row, 0, n));
        }
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    return true;
}

} // namespace Quillory
