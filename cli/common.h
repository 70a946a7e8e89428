// What the commands of ravix-cli share: their usage lines, the way they
// report a failure, and the steps every command takes on its files.
#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ravix/picture.h"
#include "ravix/write.h"

namespace ravix::cli {

// The usage line shown in the help and with every usage error, e.g.
// "ravix-cli run INPUT -o OUTPUT ...".
void SetUsage(const CLI::App& command, std::string line);
std::string UsageOf(const CLI::App& command);

// Help pages that begin with the usage lines: the program's help lists
// every command's, a command's help its own.
class UsageFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override;
};

// A runtime failure of a command: printed as "ravix-cli COMMAND: TEXT",
// exit status 1.
class CommandError : public std::runtime_error {
public:
    CommandError(const CLI::App& command, const std::string& text);
    const std::string& command() const { return command_; }

private:
    std::string command_;
};

// The status the program exits with once a command has run without
// throwing (0 unless the command sets another, e.g. batch's 1 or 130).
void SetExitStatus(int status);
int ExitStatus();

// Refuses an empty string where a file name belongs.
const CLI::Validator& NonEmptyPath();

// Loads a picture of any kind and size through the library; its refusal or
// the file error becomes a CommandError naming the file.
api::Picture LoadPicture(const CLI::App& command, const std::string& path);
// The library's message about `path` with the file shown as every message
// shows it (ShownPath).
std::string ShownMessage(const std::string& path, const std::exception& e);

// Why `path` cannot hold the picture, known before any pass runs (a WebP
// over 16383 pixels a side), as a message naming the file; empty if it can.
std::string OutputRefusal(const std::string& path, int width, int height);

// Writes the picture as its name's kind (the library's EncodePicture),
// flushed to disk, after removing the temporary files gone processes left
// in its folder; a kind that cannot hold it, or a failed write, becomes a
// CommandError naming the output.
void WritePicture(const CLI::App& command, const std::string& path, const api::Picture& picture);

// Writes the outputs all or none (the library's WriteFiles), each flushed
// to disk, after removing the temporary files gone processes left in their
// folders; a failure becomes a CommandError naming the output and the
// system's reason.
void WriteOutputs(const CLI::App& command, const std::vector<api::FileBytes>& outputs);

// Standard output, held until the end of the program so that a failed
// write is reported with its own reason (help, version and list go here).
std::ostream& Out();
// Writes what Out() holds to standard output and closes it; 0 or the
// errno value of the failure.
int FlushAndCloseOut();

// The same reason for the same failure in every command.
std::string CannotWriteText(const std::string& path, int err);

// A file name as every message and table shows it: control characters
// (and what a terminal could take for one: C1 codes, bytes that are not
// UTF-8) escaped as `ls -b` does (\t, \n, \033, ...), a backslash doubled,
// so a name can neither colour the terminal nor add a field or a line.
std::string ShownPath(const std::string& path);

// Writes the message to standard error, every line of it after `prefix`
// and ": ", control characters other than the line breaks escaped.
void PrintMessage(const std::string& prefix, const std::string& text);

}  // namespace ravix::cli
