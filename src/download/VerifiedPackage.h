#pragma once
// A downloaded package whose digest and signature were checked, held open from
// the moment it was written: the package installer is started from this very
// file, never by its name again, so nothing renamed over that name between
// the check and the start can run instead.

#include <memory>
#include <string>
#include <utility>

#include "platform/StagedFile.h"

class VerifiedPackage final {
public:
    explicit VerifiedPackage(Platform::StagedFile file) : m_file(std::move(file)) {}

    // Where it was written (for the logs, and to delete it afterwards).
    const std::string& Path() const { return m_file.Path(); }
    const Platform::StagedFile& File() const { return m_file; }
    // A package is a program; a downloaded file carries no right to run.
    bool MakeRunnable() { return m_file.MakeRunnable(); }

    // The open file, kept alive by the package it belongs to.
    static std::shared_ptr<const Platform::StagedFile> FileOf(
        const std::shared_ptr<VerifiedPackage>& package) {
        if (!package) return nullptr;
        return std::shared_ptr<const Platform::StagedFile>(package, &package->m_file);
    }

private:
    Platform::StagedFile m_file;
};
