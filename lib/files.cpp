#include <algorithm>

#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "lib/internal.h"
#include "ravix/files.h"

namespace ravix::api {
namespace {

const ravix::PictureKindRow& KindRow(std::string_view text) {
    std::string name(text.substr(text.starts_with('.') ? 1 : 0));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    for (const ravix::PictureKindRow& row : ravix::PictureKinds()) {
        if (name == row.name || std::find(row.extensions.begin(), row.extensions.end(), name) != row.extensions.end())
            return row;
    }
    std::string kinds;
    for (const ravix::PictureKindRow& row : ravix::PictureKinds()) kinds += (kinds.empty() ? "" : ", ") + std::string(row.name);
    throw Error("unknown picture kind '" + std::string(text) + "'; the kinds are " + kinds);
}

PictureFileKind KindOf(const ravix::PictureKindRow& row) {
    PictureFileKind kind;
    kind.name = row.name;
    kind.title = row.title;
    kind.extensions.assign(row.extensions.begin(), row.extensions.end());
    kind.writtenAs.assign(row.writtenAs.begin(), row.writtenAs.end());
    kind.exact = row.exact;
    return kind;
}

ravix::FileRole RoleOf(FileUse use) {
    return use == FileUse::Script    ? ravix::FileRole::Script
           : use == FileUse::Palette ? ravix::FileRole::Palette
                                     : ravix::FileRole::Picture;
}

const ravix::Picture& Writable(const Picture& picture) {
    if (Core(picture).empty()) throw Error("the picture is empty");
    return Core(picture);
}

Picture Read(ravix::PictureOrMessage read, const std::string& prefix) {
    if (!read.picture) throw Error(prefix + read.message, Error::Kind::File, read.err);
    return FromCore(std::move(*read.picture));
}

}  // namespace

Picture ReadPicture(const std::string& path) {
    return Read(Guarded([&] { return ravix::ReadPictureForUser(path); }), path + ": ");
}

void WritePicture(const std::string& path, const Picture& picture) {
    const ravix::Picture& core = Writable(picture);
    if (const auto problem = ravix::WriteSizeProblem(path, core)) throw Error(path + ": " + *problem);
    const int err = Guarded([&] {
        try {
            return ravix::WritePictureFile(path, core);
        } catch (const ravix::PictureFormatError& e) {
            throw Error(path + ": " + e.what());
        }
    });
    if (err) throw Error(path + ": " + ravix::WriteFailureReason(err), Error::Kind::File, err);
}

Picture DecodePicture(const std::uint8_t* data, std::size_t size, std::string_view kind) {
    const ravix::PictureKind k = KindRow(kind).kind;
    return Read(Guarded([&] { return ravix::DecodePictureForUser(data, size, k); }), "");
}

std::vector<std::uint8_t> EncodePicture(const Picture& picture, std::string_view kind) {
    const ravix::PictureKindRow& row = KindRow(kind);
    if (row.writtenAs.empty()) throw Error(std::string(row.title) + " pictures are read, not written");
    const ravix::Picture& core = Writable(picture);
    if (const auto problem = ravix::EncodeSizeProblem(row.kind, core.width(), core.height())) throw Error(*problem);
    return Guarded([&] { return ravix::EncodePicture(core, row.kind); });
}

std::string ReadKindOf(const std::string& path) { return ravix::KindName(ravix::InputKindOf(path)); }
std::string WriteKindOf(const std::string& path) { return ravix::KindName(ravix::OutputKindOf(path)); }

std::optional<std::string> EncodeSizeProblem(std::string_view kind, int width, int height) {
    const ravix::PictureKindRow& row = KindRow(kind);
    if (row.writtenAs.empty()) return std::string(row.title) + " pictures are read, not written";
    return ravix::EncodeSizeProblem(row.kind, width, height);
}

std::string KeptKindNameOf(const std::string& path) { return ravix::KeptKindName(path); }

std::string NotAFileReason(const std::string& path, FileUse use) { return ravix::NotAFileReason(path, RoleOf(use)); }

std::string ReadFailureReason(const std::string& path, int err, FileUse use) {
    return Guarded([&] { return ravix::ReadFailureReason(path, err, RoleOf(use)); });
}

std::vector<PictureFileKind> PictureKinds() {
    std::vector<PictureFileKind> kinds;
    for (const ravix::PictureKindRow& row : ravix::PictureKinds()) kinds.push_back(KindOf(row));
    return kinds;
}

std::vector<PictureFileKind> WrittenKinds() {
    std::vector<PictureFileKind> kinds;
    for (const ravix::PictureKindRow* row : ravix::WrittenKinds()) kinds.push_back(KindOf(*row));
    return kinds;
}

PictureFileKind PictureKindOf(std::string_view kind) { return KindOf(KindRow(kind)); }

bool ReadsByRows(const std::string& path) { return ravix::ReadsAsRows(ravix::InputKindOf(path)); }

}  // namespace ravix::api
