/*
 * Turns pictures into sub-picture units and keeps an index file and a pack file in step. Add
 * encodes into a reused unit buffer, then AddUnit packs it, notes its byte position in the index
 * and appends the packs. Finish closes the pair and comes before WriteHelp, which writes the side
 * files; the destructor closes an unfinished pair.
 */
#include "vobsub/vobsub_writer.h"

#include <utility>

#include "vobsub/help_text.h"
#include "vobsub/index_file.h"
#include "vobsub/ps_packer.h"

namespace quilldeck {
PairNames PairNamesOf(const std::string& base) {
  return {base + ".idx", base + ".sub", base + ".Quilldeck_Help.txt", base + kPaletteFileEnding};
}

// names_ is declared before the files, so it is filled when they open; the body reads members
// because the parameters are moved from.
VobSubWriter::VobSubWriter(PairNames names, std::string_view index_head, std::vector<VobSubStream> streams,
                           std::span<const Color> palette)
    : names_(std::move(names)),
      streams_(std::move(streams)),
      palette_(palette.begin(), palette.end()),
      idx_(names_.Idx),
      sub_(names_.Sub) {
  for (size_t n = 0; n < streams_.size(); ++n) {
    sections_.push_back(
        StreamSectionHeader(streams_[n].LanguageCode, static_cast<int>(n), streams_[n].Forced));
  }
  // The first stream's section follows the head in the file: its lines go out as they come. The other
  // sections follow it, so they wait for Finish.
  idx_.Write(index_head);
  idx_.Write(sections_.at(0));
}

VobSubWriter::~VobSubWriter() {
  if (closed_) return;
  try {
    Close();
  } catch (...) {
    // The error that left the writer unfinished is the one being told.
  }
}

void VobSubWriter::Add(const TLinePicture& picture, double start_ms, double duration_ms,
                       const DrawingColors& colors, int stream, const UnitColors& unit_colors) {
  // at() throws for a stream number out of range before any byte is written, so AddUnit can index
  // sections_ directly.
  encoder_.Encode(picture, colors, duration_ms, unit_, streams_.at(static_cast<size_t>(stream)).Forced,
                  unit_colors);
  AddUnit(start_ms, stream);
}

void VobSubWriter::Add(const TLineLayers& layers, double start_ms, double duration_ms,
                       const DrawingColors& colors, int stream) {
  encoder_.Encode(layers, colors, duration_ms, unit_, streams_.at(static_cast<size_t>(stream)).Forced);
  AddUnit(start_ms, stream);
}

void VobSubWriter::AddUnit(double start_ms, int stream) {
  packs_.clear();
  const int packs = PackSubPictureUnit(unit_, start_ms, packs_, stream);
  // The offset is that of the unit's first pack, so it is taken before the count grows: after 3
  // packs it is 6144.
  const std::string line = TimestampLine(start_ms, packs_written_ * static_cast<int64_t>(kPackSize));
  if (stream == 0) {
    idx_.Write(line);
  } else {
    sections_[static_cast<size_t>(stream)] += line;
  }
  sub_.Write(packs_.data(), packs_.size());
  packs_written_ += packs;
}

void VobSubWriter::Close() {
  // Set first, so that a failed write is not followed by a second Close from the destructor,
  // repeating sections.
  closed_ = true;
  for (size_t n = 1; n < sections_.size(); ++n) idx_.Write(sections_[n]);
  idx_.Close();
  sub_.Close();
}

void VobSubWriter::Finish() {
  if (!closed_) Close();
}

std::string VobSubWriter::WriteHelp(bool palette_file) {
  std::string help = HelpText(palette_, names_.Idx, names_.Sub, names_.Help);
  OutputFile help_file(names_.Help);
  help_file.Write(help);
  help_file.Close();
  if (palette_file) ReplaceFileContents(names_.Palette, PaletteFileText(palette_));
  return help;
}

}  // namespace quilldeck
