// The byte source and sink of the image codecs, and its growable memory form.
#pragma once

#include <cstddef>
#include <cstdint>

class CDibFile
{
  public:
    virtual ~CDibFile() = default;
    virtual bool Close() = 0;
    // Items read or written.
    virtual size_t Read(void * buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void * buffer, size_t size, size_t count) = 0;
    // origin 0 start, 1 current, 2 end.
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual int64_t Error() = 0;
    virtual bool PutC(uint8_t byte) { return Write(&byte, 1, 1) == 1; }
    // The next byte, or -1.
    virtual int GetC() = 0;
};

class CDibMemFile : public CDibFile
{
  public:
    // Over the caller's bytes (not owned), or an empty growable buffer.
    CDibMemFile(const void * buffer = nullptr, size_t size = 0);
    ~CDibMemFile() override;

    CDibMemFile(const CDibMemFile &) = delete;
    CDibMemFile & operator=(const CDibMemFile &) = delete;

    // Starts an empty buffer of its own.
    bool Open();
    // Hands the buffer to the caller, who frees it with free().
    uint8_t * Detach();

    bool Close() override;
    size_t Read(void * buffer, size_t size, size_t count) override;
    size_t Write(const void * buffer, size_t size, size_t count) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Flush() override;
    bool Eof() override;
    int64_t Error() override;
    int GetC() override;

  private:
    bool Grow(uint64_t needed);

    uint8_t * buffer;
    uint64_t capacity;
    uint64_t position;
    uint64_t end;
    bool owns;
};
