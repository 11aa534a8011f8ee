#include "core/transfer/file_copier.h"

#include "core/clips/clip_facts_reader.h"
#include "core/io/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace FileOps;

namespace {

// Writing out starts every few MiB instead of all at the flush, so the flush
// at the end of a batch finds little left to do.
constexpr std::int64_t writeBackStep = 8 * 1024 * 1024;
// Enough blocks in flight that a lane that is slow for a moment (a drive
// stalling, a hash of a larger block) does not hold up the reads.
constexpr std::size_t pipelineBuffers = 6;

WrittenTarget openTemporary(TargetPlan plan)
{
    if (plan.unnamed) {
        // Nobody else can see it, so it needs no lock. File systems without
        // unnamed files (FAT, exFAT, some network ones) get the hidden name.
        const int fd = openUnnamed(plan.finalPath.parent(), O_RDWR, plan.temporaryPath);
        if (fd >= 0)
            return {std::move(plan), FileHandle(fd)};
        plan.unnamed = false;
    }
    // Usually there is nothing under the name yet, and a new file needs no emptying.
    int fd = ::open(plan.temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const bool created = fd >= 0;
    if (!created && errno != EEXIST)
        throw FileError("open", plan.temporaryPath, errno);
    if (!created)
        fd = openOrThrow(plan.temporaryPath, O_RDWR | O_CREAT | O_NOFOLLOW, "open");
    FileHandle file(fd);
    if (!tryLockExclusive(file.fd())) {
        throw FileError(QStringLiteral("%1 is being written by another copy").arg(plan.temporaryPath.toDisplay()),
                        EWOULDBLOCK, plan.temporaryPath);
    }
    // A partial copy is continued only if it is still as long as planned.
    if (plan.resumeFrom > 0 && statOpen(file.fd(), plan.temporaryPath).size != plan.resumeFrom)
        plan.resumeFrom = 0;
    if (created)
        plan.resumeFrom = 0;
    else if (plan.resumeFrom == 0 && ::ftruncate(file.fd(), 0) != 0)
        throw FileError("write", plan.temporaryPath, errno);
    return {std::move(plan), std::move(file)};
}

void writeAt(WrittenTarget &target, const char *data, std::int64_t size, std::int64_t position)
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(target.file.fd(), data + done, static_cast<size_t>(size - done), position + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write", target.plan.temporaryPath, errno);
        }
        done += n;
    }
    const std::int64_t end = position + size;
    if (end / writeBackStep != position / writeBackStep)
        startWriteBack(target.file.fd(), (end / writeBackStep - 1) * writeBackStep, writeBackStep);
}

// The bytes of a block at `position` that `target` still lacks: a continued
// copy already has what lies before its resume point.
std::int64_t bytesToSkip(const WrittenTarget &target, std::int64_t position, std::int64_t size)
{
    return std::clamp<std::int64_t>(target.plan.resumeFrom - position, 0, size);
}

void checkUnchanged(int in, const SourceFile &file, std::int64_t bytesRead)
{
    if (bytesRead < file.stat.size) {
        throw FileError(QStringLiteral("Source file ended early: %1 (%2 of %3 bytes could be read)")
                            .arg(file.path.toDisplay())
                            .arg(bytesRead)
                            .arg(file.stat.size),
                        0, file.path);
    }
    const FileStat after = statOpen(in, file.path);
    if (bytesRead != file.stat.size || after.size != file.stat.size || after.modifiedNs != file.stat.modifiedNs)
        throw FileError(QStringLiteral("Source file changed while it was copied: %1").arg(file.path.toDisplay()), 0,
                        file.path);
}

} // namespace

std::int64_t CopiedFile::bytes() const
{
    return source.stat.size;
}

FileCopier::FileCopier(ChunkPoint chunkPoint, BeforeRead beforeRead, AfterRead afterRead)
    : m_chunkPoint(std::move(chunkPoint))
    , m_beforeRead(std::move(beforeRead))
    , m_afterRead(std::move(afterRead))
{
}

FileCopier::~FileCopier() = default;

std::optional<CopiedFile> FileCopier::copy(const SourceFile &file, std::vector<TargetPlan> targets,
                                           const std::vector<HashAlgorithm> &algorithms)
{
    CopiedFile result{.source = file};
    for (TargetPlan &target : targets) {
        if (!target.writes())
            result.untouched.push_back(std::move(target));
    }
    std::erase_if(targets, [](const TargetPlan &target) { return !target.writes(); });
    if (targets.empty())
        return result;

    FileStat opened;
    FileHandle in = openRegularForReading(file.path, &opened);
    if (opened.size != file.stat.size || opened.modifiedNs != file.stat.modifiedNs)
        throw FileError(QStringLiteral("Source file changed while it was copied: %1").arg(file.path.toDisplay()), 0,
                        file.path);
    if (file.stat.size > chunkSize)
        FileOps::adviseSequential(in.fd());
    for (TargetPlan &target : targets)
        result.written.push_back(openTemporary(std::move(target)));

    // The digest covers the whole source, so a continued copy reads the part
    // it already has too (without writing it again).
    std::int64_t position = 0;
    if (algorithms.empty()) {
        position = file.stat.size;
        for (const WrittenTarget &target : result.written)
            position = std::min(position, target.plan.resumeFrom);
    }
    // Clip facts ride on the pipeline's buffers; a copy the kernel makes
    // alone has none, and its facts are read from the copy afterwards.
    const bool kernelMayCopy = algorithms.empty() && result.written.size() == 1;
    std::optional<ClipFactsReader> facts;
    if (m_readsClipFacts && ClipFiles::isClip(file.relative) && !kernelMayCopy)
        facts.emplace(file.stat.size);
    bool done = false;
    if (kernelMayCopy) {
        if (!copyInKernel(in.fd(), file, result.written.front(), position, done))
            return std::nullopt;
    }
    if (!done) {
        std::vector<Digest> digests;
        for (const HashAlgorithm algorithm : algorithms)
            digests.emplace_back(algorithm);
        if (!copyThroughPipeline(in.fd(), file, result.written, position, digests, facts ? &*facts : nullptr))
            return std::nullopt;
        for (Digest &digest : digests)
            result.digests.emplace_back(digest.algorithm(), digest.finishHex());
    }
    checkUnchanged(in.fd(), file, position);
    if (facts)
        result.clip = facts->finish();
    for (WrittenTarget &target : result.written)
        setModifiedTime(target.file.fd(), file.stat.modifiedNs, target.plan.temporaryPath);
    return result;
}

bool FileCopier::copyInKernel(int in, const SourceFile &file, WrittenTarget &target, std::int64_t &position,
                              bool &done)
{
    std::int64_t justWritten = 0;
    const Settle written = [] {}; // the kernel's copy is written when it returns
    for (;;) {
        if (!m_chunkPoint(justWritten, written))
            return false;
        // Up to the size the file had when it was listed: a file that grew
        // since is caught by the check after the copy.
        if (position >= file.stat.size) {
            done = true;
            return true;
        }
        if (m_beforeRead)
            m_beforeRead(file);
        const std::int64_t length = std::min(chunkSize, file.stat.size - position);
        const std::int64_t n = FileOps::copyInKernel(in, position, target.file.fd(), position, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                return true; // the kernel cannot copy between these two: the buffer does it
            // Which side failed is not told; a read error is the likelier on a card.
            throw FileError("copy", errno == ENOSPC || errno == EDQUOT ? target.plan.temporaryPath : file.path, errno);
        }
        if (n == 0) {
            done = true;
            return true;
        }
        if (m_afterRead)
            m_afterRead(n);
        const std::int64_t end = position + n;
        if (end / writeBackStep != position / writeBackStep)
            startWriteBack(target.file.fd(), (end / writeBackStep - 1) * writeBackStep, writeBackStep);
        position = end;
        justWritten = n;
    }
}

bool FileCopier::copyThroughPipeline(int in, const SourceFile &file, std::vector<WrittenTarget> &targets,
                                     std::int64_t &position, std::vector<Digest> &digests, ClipFactsReader *facts)
{
    // Each lane owns what it changes (one digest, the facts, one target's
    // file) for the whole stream; they only share the buffers, read-only.
    std::vector<ChunkPipeline::Lane> lanes;
    for (Digest &digest : digests)
        lanes.push_back([&digest](const ChunkPipeline::Chunk &chunk) {
            digest.update(chunk.data, static_cast<std::size_t>(chunk.size));
        });
    if (facts) {
        // In pieces of the size it always had: what MediaInfo makes of a
        // file must not depend on how much a read brought.
        lanes.push_back([facts](const ChunkPipeline::Chunk &chunk) {
            for (std::int64_t done = 0; done < chunk.size; done += chunkSize)
                facts->feed(chunk.data + done, std::min(chunkSize, chunk.size - done), chunk.position + done);
        });
    }
    for (WrittenTarget &target : targets) {
        lanes.push_back([&target](const ChunkPipeline::Chunk &chunk) {
            const std::int64_t skip = bytesToSkip(target, chunk.position, chunk.size);
            if (skip < chunk.size)
                writeAt(target, chunk.data + skip, chunk.size - skip, chunk.position + skip);
        });
    }
    // A file of one block gains nothing from direct reads (the page cache's
    // read-ahead brings it as fast), and is spared the look into the cache.
    const bool small = file.stat.size - position <= BlockReader::cachedBlock;
    BlockReader reader(in, file.path, small ? BlockReader::Mode::cached : BlockReader::Mode::directUnlessCached,
                       position);
    if (!m_pipeline)
        m_pipeline = std::make_unique<ChunkPipeline>(pipelineBuffers, BlockReader::directBlock);
    // A file of one block gains nothing from handing it to other threads.
    ChunkPipeline::Stream stream(*m_pipeline, std::move(lanes), file.stat.size - position > reader.blockSize());
    position = reader.startFor(position);
    std::int64_t justWritten = 0;
    const Settle settle = [&stream] { stream.settle(); };
    for (;;) {
        if (!m_chunkPoint(justWritten, settle)) {
            stream.finish();
            return false;
        }
        if (position >= file.stat.size)
            break;
        char *buffer = stream.take();
        if (!buffer)
            break; // a lane failed: finish() throws its error
        if (m_beforeRead)
            m_beforeRead(file);
        const std::int64_t n = reader.read(buffer, std::min(reader.blockSize(), file.stat.size - position), position);
        if (n == 0)
            break; // ended early: the check after the copy says so
        if (m_afterRead)
            m_afterRead(n);
        stream.submit(position, n);
        justWritten = 0;
        for (const WrittenTarget &target : targets)
            justWritten = std::max(justWritten, n - bytesToSkip(target, position, n));
        position += n;
    }
    stream.finish();
    return true;
}
