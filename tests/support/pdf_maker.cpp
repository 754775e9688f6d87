// Bibliant - personal reference manager.
// Minimal PDF files: five objects (catalog, page tree, page, font, content stream) and a
// cross-reference table whose offsets are counted as the file is written.
#include "support/pdf_maker.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vellox::test {
namespace {

// Only the three characters that would end or escape a PDF literal string get a backslash; all
// other bytes pass through unchanged. For example, a(b becomes (a\(b).
std::string PdfString(const std::string& line) {
    std::string out = "(";
    for (const char c : line) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + ")";
}

std::string Offset(size_t offset) {
    char buffer[32];
    // Every cross-reference entry must be exactly 20 bytes: a ten-digit offset, a space, a
    // five-digit generation number, a space, "n", a space and a newline. Offset 15 gives
    // "0000000015 00000 n \n".
    std::snprintf(buffer, sizeof buffer, "%010zu 00000 n \n", offset);
    return buffer;
}

} // namespace

std::string MinimalPdf(const std::vector<std::string>& lines) {
    // Starts a text block in font F1 at 10 pt with a leading of 12, beginning at x 50, y 800 near
    // the top of the 842-unit page. Each line is shown, then T* moves down one leading.
    std::string content = "BT\n/F1 10 Tf\n12 TL\n50 800 Td\n";
    for (const std::string& line : lines) {
        content += PdfString(line) + " Tj T*\n";
    }
    content += "ET\n";

    // Each object's number is its position plus one, and the references "2 0 R", "4 0 R" and "5 0
    // R" depend on this order.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] ") +
            "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the "N 0 obj" header,
        // as the cross-reference table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table starts at object 0, a free entry, so it has objects.size() + 1 entries, which is 6
    // here.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        pdf += Offset(offset);
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void WriteMinimalPdf(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    const std::string pdf = MinimalPdf(lines);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    // Any failed write shows up in the flush, which throws instead of leaving a short file
    // unnoticed.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace vellox::test
