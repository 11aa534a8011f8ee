#pragma once

#include "core/clips/clip_facts.h"
#include "core/io/chunk_pipeline.h"
#include "core/io/digest.h"
#include "core/io/file_ops.h"
#include "core/transfer/file_plan.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A copy written whole under its temporary name, still open and locked so that
// no other writer can take it for an interrupted copy until it has its name.
struct WrittenTarget
{
    TargetPlan plan;
    FileOps::FileHandle file;
};

// One source file once its bytes are written: what the finishing step needs.
struct CopiedFile
{
    SourceFile source;
    std::vector<TargetPlan> untouched = {}; // already there or kept aside: nothing written
    std::vector<WrittenTarget> written = {};
    DigestList digests = {}; // of the whole source, when asked for
    // Read from the same buffers, when asked for and the file is a clip;
    // unset when they need a read of a copy (or none was asked for).
    std::optional<ClipFacts> clip = {};
    std::int64_t bytes() const;
};

// Reads a source file once and writes it to the temporary file of every
// target that needs it, continuing interrupted copies where they stopped,
// computing the source's digest from the same buffers when asked, and keeping
// the source's modification time. A file larger than one block goes through a
// pipeline: this thread reads (straight from the drive where the file is not
// in the page cache already), while each digest and each target's writes run
// on a thread of their own from the same buffers.
class FileCopier
{
public:
    static constexpr std::int64_t chunkSize = 1024 * 1024; // what the kernel copies at a time

    // Waits until the writers wrote every byte handed on to them.
    using Settle = std::function<void()>;
    // Called before every chunk with the bytes the previous chunk added (0
    // before the first; handed on to the writers, which may still be writing
    // them): the place to count progress, hold for a pause and check for a
    // cancel. A chunk point that holds settles first, so that a held copy has
    // nothing on its way to the drives. False stops the copy once the writers
    // are done with what they were given, so a copy left for a later run is
    // whole up to its end.
    using ChunkPoint = std::function<bool(std::int64_t bytesJustWritten, const Settle &settle)>;
    // Test hooks, called on the copying thread before every read of a source
    // (it may throw what a failing read would) and with the bytes each read brought.
    using BeforeRead = std::function<void(const SourceFile &file)>;
    using AfterRead = std::function<void(std::int64_t bytes)>;

    FileCopier(ChunkPoint chunkPoint, BeforeRead beforeRead = {}, AfterRead afterRead = {});
    ~FileCopier();

    // Clips (by their extension) then go through the buffer, whose bytes
    // also feed a ClipFactsReader.
    void setReadsClipFacts(bool on) { m_readsClipFacts = on; }

    // Computes the digests of `algorithms` (none: the kernel may copy on its
    // own). nullopt when the chunk point stopped the copy; what was written
    // stays under the temporary names for a later run. Throws
    // FileOps::FileError, also when the source ends before its size or
    // changes while it is read.
    std::optional<CopiedFile> copy(const SourceFile &file, std::vector<TargetPlan> targets,
                                   const std::vector<HashAlgorithm> &algorithms);

private:
    bool copyInKernel(int in, const SourceFile &file, WrittenTarget &target, std::int64_t &position, bool &done);
    bool copyThroughPipeline(int in, const SourceFile &file, std::vector<WrittenTarget> &targets,
                             std::int64_t &position, std::vector<Digest> &digests, class ClipFactsReader *facts);

    ChunkPoint m_chunkPoint;
    BeforeRead m_beforeRead;
    AfterRead m_afterRead;
    std::unique_ptr<ChunkPipeline> m_pipeline; // made on first use; its threads are kept for the next files
    bool m_readsClipFacts = false;
};
