#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QVariantList>

namespace Quillory {

// The tree's three 16 by 16 pictures, one per level: year, month, day.
class TreeImages final : public QObject
{
    Q_OBJECT

public:
    explicit TreeImages(QObject *parent = nullptr);

    const QList<QIcon> &images() const { return m_images; }
    // The same, as the tree's model takes them.
    QVariantList decorations() const;

private:
    QList<QIcon> m_images;
};

} // namespace Quillory
