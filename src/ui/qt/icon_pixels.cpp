// Build tool: turns the icon's PNG pictures into a C++ header of their pixels, so that the
// program shows its icon without reading an image file at start-up (the first image read makes
// Qt look through all of its image-format plugins).
//
//   kvor-icon-pixels OUT.h PICTURE.png...
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvor-icon-pixels OUT.h PICTURE.png...\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made by kvor-icon-pixels from the icon's pictures; not to be edited.\n"
               "#pragma once\n#include <cstdint>\n\nnamespace kvor::icon {\n\n");
  for (int i = 2; i < argc; ++i) {
    const QImage image = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() != image.height()) {
      std::fprintf(stderr, "kvor-icon-pixels: %s is no square picture\n", argv[i]);
      return 1;
    }
    std::fprintf(out, "// %d x %d, 0xAARRGGBB row by row\ninline constexpr std::uint32_t kPixels%d[] = {",
                 image.width(), image.height(), i - 2);
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        std::fprintf(out, "%s0x%08X,", x % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(row[x]));
      }
    }
    std::fprintf(out, "\n};\n\n");
  }
  std::fprintf(out, "struct Picture {\n  int size;\n  const std::uint32_t* pixels;\n};\n\n"
                    "inline constexpr Picture kPictures[] = {\n");
  for (int i = 2; i < argc; ++i) {
    std::fprintf(out, "    {%d, kPixels%d},\n", QImage(QString::fromLocal8Bit(argv[i])).width(), i - 2);
  }
  std::fprintf(out, "};\n\n}  // namespace kvor::icon\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
