#pragma once

#include <QString>
#include <string>

// Every entry below a folder, hidden ones too, one line each: a file with its
// size and a hash of its content, a folder, a link with its target, a pipe or
// a device by its kind (never opened). A test of a failed save takes one
// before and one after: equal, they show that no file changed and no new
// file, whole or partial, was left anywhere.
std::string FolderSnapshot(const QString &folder);
