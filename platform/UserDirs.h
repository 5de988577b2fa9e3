#pragma once

#include <QString>

namespace Quillory {

// Where the program keeps what belongs to the person rather than to the
// journal, as the XDG base directories say: never in the journal folder,
// which sync tools carry to other machines and the backup packs.
// Each journal folder gets a folder of its own below these.
namespace UserDirs {

// $XDG_STATE_HOME/quillory (default ~/.local/state/quillory): what must
// survive a crash, such as recovery copies of unsaved typing.
QString state();
// $XDG_CACHE_HOME/quillory (default ~/.cache/quillory): what can always
// be made again.
QString cache();
// $XDG_CONFIG_HOME/quillory (default ~/.config/quillory): what the
// person writes by hand.
QString config();
// $XDG_DATA_HOME/quillory (default ~/.local/share/quillory): what the
// program keeps for the person and cannot make again, such as the history
// of every entry's versions.
QString data();

// Where runs of the program meet: the socket a later start asks through
// and the lock when the state folder cannot hold it. $XDG_RUNTIME_DIR/quillory
// when that variable names an absolute path to the person's own private
// folder, otherwise quillory-<uid> in the temporary folder; when another
// user (or a link) holds that name, a folder quillory-<uid>-XXXXXX made
// there with a name no one can guess, remembered in the state folder.
// Empty when there is no temporary folder. Make and check it with
// PrivateFolder.
QString runtime();

// A folder name that stands for one journal folder: its canonical path
// hashed, after the folder's own name so that a person can tell them
// apart. The same folder reached through a link gets the same name.
QString journalKey(const QString &journalFolder);

} // namespace UserDirs

} // namespace Quillory
