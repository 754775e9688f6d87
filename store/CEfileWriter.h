// Bibliant - personal reference manager.
// The scrambled text container of every data file the program writes or ships (title files,
// the library file, styles, the shipped lists): a 10-byte header and the text, each UTF-16
// code unit stored offset by a key so the file does not read as plain text.
//
// Header (little-endian): format value 64517 + version (4 bytes), check word = XOR of every
// stored character word (2 bytes), body length in bytes (4 bytes). Version 0 stores c + K0;
// version 1 stores a random key k and c + k; version 2 first stores a, a + n and n random
// filler words (n from 0 to 4). The program writes version 0; the reader takes all three.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// The version-0 key. Every version-0 file ever written depends on it: never change it.
inline constexpr uint16_t kContainerKey = 0x2E5B;
inline constexpr uint32_t kContainerFormatBase = 64517;
inline constexpr size_t kContainerHeaderSize = 10;

class CEfileWriter {
public:
    explicit CEfileWriter(int version = 0);
    ~CEfileWriter(); // closes; a failure then is lost, so callers Close() themselves
    CEfileWriter(const CEfileWriter&) = delete;
    CEfileWriter& operator=(const CEfileWriter&) = delete;

    // Creates (or truncates) the file and writes a provisional header. False with the system's
    // error text in `error`.
    bool Create(const std::filesystem::path& path, std::u16string& error);
    // Appends the text's characters. False once any write has failed (the failure sticks, and
    // Close reports it too).
    bool WriteString(std::u16string_view text);
    // Writes the final header, flushes the data to the disk and closes. False with the system's
    // error text when anything written since Create failed.
    bool Close();
    bool Close(std::u16string& error);

    bool IsOpen() const { return m_fd >= 0; }
    const std::u16string& Error() const { return m_error; }
    uint16_t CheckWord() const { return m_check; }
    uint32_t BodyLength() const { return m_length; }

    // Tests replace the random source of versions 1 and 2 to reach every filler count.
    void SetRandomSource(std::function<uint16_t()> source) { m_random = std::move(source); }
    // Close flushes the file to the disk unless told not to (the caller then syncs later).
    void SetSyncOnClose(bool sync) { m_syncOnClose = sync; }

private:
    void Put(uint16_t word);
    bool Flush();
    void Fail(int errorNumber);
    uint16_t Draw();

    int m_version;
    int m_fd = -1;
    uint16_t m_check = 0;
    uint32_t m_length = 0;
    std::vector<unsigned char> m_buffer;
    std::u16string m_error;
    bool m_failed = false;
    std::mt19937 m_generator;
    std::function<uint16_t()> m_random;
    bool m_syncOnClose = true;
};

// The version-0 container of `text` as bytes, exactly as CEfileWriter(0) writes them; the
// writers of title files, the library file and styles store these through the crash-safe
// write helper (platform/safe_write.h).
std::string ContainerBytes(std::u16string_view text);

class CEfileReader {
public:
    CEfileReader() = default;
    ~CEfileReader();
    CEfileReader(const CEfileReader&) = delete;
    CEfileReader& operator=(const CEfileReader&) = delete;

    // Opens and checks the header. Errors: "File %s could not be found.", "File %s has invalid
    // format" (with the file name without its folder), or the system's error text.
    bool Open(const std::filesystem::path& path, std::u16string& error);
    // The same for a path held as a native string (the library loader's way, which reads
    // every file of a library and never needs the parsed path).
    bool OpenNative(const std::string& path, std::u16string& error);
    // The next line without its line end; carriage returns are dropped wherever they stand.
    // False at the end of the file (a last line without a line feed is still returned).
    bool ReadLine(std::u16string& line);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // True when the last Open failed because the file does not exist.
    bool NotFound() const { return m_notFound; }
    int Version() const { return m_version; }
    uint16_t StoredCheckWord() const { return m_check; }
    uint32_t StoredBodyLength() const { return m_length; }

private:
    bool ReadWord(uint16_t& word);
    bool Fill();

    int m_fd = -1;
    int m_version = 0;
    uint16_t m_check = 0;
    uint32_t m_length = 0;
    std::unique_ptr<unsigned char[]> m_buffer; // not zero-filled: most files are read once
    size_t m_capacity = 0;
    size_t m_position = 0;
    size_t m_available = 0;
    bool m_end = false;
    bool m_notFound = false;
};

// The file name part of a path as messages show it.
std::u16string DisplayFileName(const std::filesystem::path& path);

} // namespace vellox
