// FileSink and FileSource: byte sinks and sources on POSIX files, failures sorted by cause.
#pragma once

#include <string>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace mosaikon {

// The failure of an open for writing with `error`: a named pipe without a reader is told as
// such (kPipeWithoutReader).
IoStatus WriteOpenFailure(const std::string& path, int error);

class FileSink : public ByteSink {
  public:
    // Takes over an open descriptor (closed by Close or the destructor).
    explicit FileSink(int fd) : m_fd(fd) {}
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates the file, or empties an existing one; a failure is left in openStatus().
    static FileSink Create(const std::string& path);

    const IoStatus& openStatus() const { return m_openStatus; }
    IoStatus Write(const void* data, std::size_t size) override;
    // Closes the file; with `durable`, first forces its bytes onto the disk.
    IoStatus Close() override { return Finish(false); }
    IoStatus Finish(bool durable);

    FileSink(FileSink&& other) noexcept;

  private:
    int m_fd = -1;
    IoStatus m_openStatus;
};

class FileSource : public ByteSource {
  public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const IoStatus& openStatus() const { return m_openStatus; }
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override;
    // Seeks, never further than the file's end as it stands now.
    IoStatus Skip(std::uint64_t size, std::uint64_t& skipped) override;

  private:
    int m_fd = -1;
    IoStatus m_openStatus;
    bool m_bRegular = false;  // a folder cannot seek; it fails at its first read
};

}  // namespace mosaikon
