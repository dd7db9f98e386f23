// Copying a folder's tree into a ZARN folder (the Feed Store and the Backup
// of this device into the folder chosen for the data), without ever writing
// outside that folder or reading from outside the folder copied.
#ifndef ZARN_STORE_FOLDER_COPY_H_
#define ZARN_STORE_FOLDER_COPY_H_

#include <string>

#include "base/error.h"

namespace zarn::store {

// The deepest level of folders in folders that copyTreeIn goes down to.
inline constexpr int kMaxCopyDepth = 32;

// Copies the folders and files of the folder source into target and answers
// how many files it copied; depth is the level of source below the folder
// the copy started from (0 for that folder).
//
// fence is the folder that receives the copy; target is fence or lies inside
// it (else the copy fails). Nothing is made or written outside fence: fence
// and the folders above it are taken as they are (and made when missing),
// but target and every folder between fence and target must be a folder
// itself or is made new; a link there fails with "<path> is a link: ZARN
// copies nothing into a link", anything else that is no folder with
// "<path> is not a folder".
//
// Of source only its own folders and regular files are copied. A link in it,
// to a file or a folder, inside source or outside it, is passed over, and so
// are pipes, devices and sockets: nothing from outside source is read, and a
// loop of links costs nothing. Names that begin with "." or "~$" are passed
// over too. Entries go in the byte order of their names. A file whose name
// target holds already (as anything, a link included) is left as it is:
// nothing is overwritten.
//
// A blank source, or one that is not an existing folder, only makes target
// and copies nothing; a source that is the same path as target (SamePath)
// copies nothing. Errors: a depth above kMaxCopyDepth, "<source>: too many
// folders in folders"; target under source (see under), "<target> is inside
// <source>"; source that cannot be read, or target that cannot be made. An
// entry that fails stops the copy with "<name>: <its error>"; the files
// copied before it stay.
[[nodiscard]] Result<int> copyTreeIn(const std::string& source, const std::string& target, const std::string& fence,
                                     int depth = 0);

// Copies the file source to target, which must not exist: reads all of
// source, creates target new (rw-r--r--) and writes the bytes, then sets
// target's access and modification times to source's modification time.
// A name that is taken, even by a link, fails with ErrorKind::kExists and
// is left as it is; a write that fails (a full disk) leaves no target.
[[nodiscard]] Status copyFile(const std::string& source, const std::string& target);

}  // namespace zarn::store

#endif  // ZARN_STORE_FOLDER_COPY_H_
