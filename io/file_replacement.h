// ReplaceFile: a file is replaced only by complete new content, never emptied first.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "io/byte_sink.h"

namespace mosaikon {

// What stands at a path now, as far as a writer of it cares.
struct WriteTarget {
    IoStatus status;       // the old file may not be written: it is not replaced
    mode_t mode = 0;       // the old file's permissions, which the new one takes over; 0: none
    bool special = false;  // a device, pipe or socket, written in place
    bool exists = false;
    uid_t owner = 0;      // who may rename over it in a sticky folder, besides the folder's owner
    bool folder = false;  // a folder, which no file replaces
    bool takesNewFiles = false;  // a folder in which the effective user may make files
};

// The path a replacement of `path` writes: `path` itself, or the end of the links it starts,
// a link that points nowhere yet giving the path it points to.
std::string ResolveLink(const std::string& path);

// What stands at `path`, links followed: nothing there is no failure. A plain file is opened
// for writing, to learn whether it may be written; a special one is only looked at.
WriteTarget ProbeTarget(const std::string& path);

// Hands `write` a sink on a temporary file beside `path`, forces what it wrote onto the disk
// and renames it over `path`. The temporary has no name while it is written, where the file
// system allows (a process killed meanwhile leaves nothing); elsewhere it is named
// "<path>.tmp<pid>-<n>", the name of `path` shortened so that it stays a legal name. A named
// temporary is held under a lock (flock) by its writer for as long as it has its name: a
// write of `path` first removes the temporaries of `path` that no writer holds, left by a
// process killed before it could remove them. Closing
// the sink only ends the writing: the file is closed and made lasting here. On any failure the
// temporary is removed and `path` stays as it was (absent, when it did not exist). A `path` that
// exists but may not be written is refused, as are directories; a symbolic link stays a link and
// its target is replaced, with the target's permissions kept, or created when the link points to
// nothing yet. A device, pipe or socket is written in place: it holds nothing to keep, and a plain
// file must never take its place. Once writes are abandoned (AbandonWritesOn), the save fails and
// the old file stays.
IoStatus ReplaceFile(const std::string& path, const std::function<IoStatus(ByteSink&)>& write);

// One file of ReplaceFiles: where it goes and what writes its new content.
struct FileReplacement {
    std::string path;
    std::function<IoStatus(ByteSink&)> write;
};

// Replaces the files as one unit, each by the rules of ReplaceFile. First every target is
// probed, then every new content is written to its temporary (unnamed where the file system
// allows) and forced onto the disk, in order; only when all are complete (and writes are not
// abandoned) is each temporary named and each takes its file's place, one right after
// another, with nothing between: no write, and no look at a stop request. A failure or stop before
// then leaves every file as it was. Where the file system swaps two names at once, an old file
// waits under its temporary's name until all are in place, so a rename that fails puts back the
// files already replaced; a file that did not exist is removed again. `failed`, when given,
// receives the index of the file a failure is of.
IoStatus ReplaceFiles(const std::vector<FileReplacement>& files, std::size_t* failed = nullptr);

// With `named`, every later replacement writes a named temporary, as on a file system that
// has no unnamed files: the tests of that path use it.
void UseNamedTemporaries(bool named);

// Whether ReplaceFile would replace the file at `path` now, probed as it probes: the file
// exists and this user may write it, and a plain file's folder (a link's target's) lets this
// user put the new file in its place. A device or pipe is only checked for the right to write.
bool CanReplaceFile(const std::string& path);

}  // namespace mosaikon
