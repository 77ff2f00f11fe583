#include "platform/files.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/memory_files.h"

namespace bm {
namespace {

using Bytes = std::vector<uint8_t>;

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& e) {
        return e.message;
    }
    return "no error";
}

struct FilesFixture : ::testing::Test {
    MemoryFileStore store;
    std::vector<std::string> reports;
    Reporter report = [this](const std::string& line) { reports.push_back(line); };
};

TEST_F(FilesFixture, RandomFileIsCreatedEmptyAndReadsZerosPastTheEnd) {
    RandomFile file(store, "rec.dat", FileAccess::ReadWrite, report);
    EXPECT_EQ(store.bytes("rec.dat"), Bytes{});
    EXPECT_EQ(file.buffer(), Bytes(128, 0));
    EXPECT_EQ(file.recordCount(), 0);

    store.put("rec.dat", Bytes(256, 7));
    EXPECT_EQ(file.recordCount(), 2);
    store.put("rec.dat", Bytes(200, 7));  // a record and a half
    EXPECT_EQ(file.recordCount(), 2);
    file.getRecord(2);
    Bytes expected(128, 0);
    std::fill(expected.begin(), expected.begin() + 72, 7);
    EXPECT_EQ(file.buffer(), expected);
    file.getRecord(3);
    EXPECT_EQ(file.buffer(), Bytes(128, 0));
    EXPECT_TRUE(reports.empty());

    // Several records in one read: the same bytes as record by record, the short last one padded.
    Bytes bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    store.put("rec.dat", bytes);
    struct Case {
        int first, count;
        size_t records;
    };
    for (const Case c : {Case{1, 10, 2}, Case{1, 1, 1}, Case{2, 10, 1}, Case{3, 10, 0}}) {
        const Bytes records = file.readRecords(c.first, c.count);
        ASSERT_EQ(records.size(), c.records * 128) << c.first << "+" << c.count;
        for (int n = c.first; n < c.first + static_cast<int>(c.records); ++n) {
            file.getRecord(n);
            const auto begin = records.begin() + (n - c.first) * 128;
            EXPECT_EQ(Bytes(begin, begin + 128), file.buffer()) << c.first << "/" << n;
        }
    }
    file.setBuffer(bytes.data());
    EXPECT_EQ(file.buffer(), Bytes(bytes.begin(), bytes.begin() + 128));
    EXPECT_EQ(errorOf([&] { file.readRecords(0, 1); }), err::kBadRecordNumber);
}

TEST_F(FilesFixture, FieldsAlignPadAndCut) {
    RandomFile file(store, "f.dat");
    file.defineFields({2, 5, 3});
    file.lset(1, "ab");
    file.rset(2, "x");
    EXPECT_EQ(file.field(1), "ab   ");
    EXPECT_EQ(file.field(2), "  x");
    file.lset(1, "abcdefgh");
    file.rset(2, "wxyz");
    EXPECT_EQ(file.field(1), "abcde");
    EXPECT_EQ(file.field(2), "wxy");
    EXPECT_EQ(file.field(0), std::string(2, '\0'));  // the untouched field keeps its zero bytes
    EXPECT_EQ(errorOf([&] { file.field(3); }), err::kIllegalFunctionCall);
    EXPECT_THROW(file.defineFields({100, 29}), PlatformError);
}

TEST_F(FilesFixture, PutRecordGrowsTheFileAndKeepsTheOtherRecords) {
    {
        RandomFile file(store, "rec.dat");
        file.defineFields({2, 25});
        file.lset(0, packInteger(1234));
        file.lset(1, "Tom");
        file.putRecord(2);
    }
    const Bytes bytes = store.bytes("rec.dat").value();
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 128), Bytes(128, 0));
    EXPECT_EQ(bytes[128], 1234 & 0xFF);
    EXPECT_EQ(bytes[129], 1234 >> 8);
    EXPECT_EQ(bytes[130], 'T');
    EXPECT_EQ(bytes[154], ' ');
    EXPECT_EQ(bytes[155], 0);

    RandomFile again(store, "rec.dat");
    again.defineFields({2, 25});
    again.getRecord(2);
    EXPECT_EQ(unpackInteger(again.field(0)), 1234);
    EXPECT_EQ(again.field(1), "Tom" + std::string(22, ' '));
    again.putRecord(1);
    EXPECT_EQ(store.bytes("rec.dat")->size(), 256u);
}

// Record numbers: the old machine took 1 to 16,777,215; a record beyond its largest disk is a full
// disk. None of them may make a file of that size first.
TEST_F(FilesFixture, RecordNumbersOutsideTheMachinesRangeAreErrors) {
    store.put("rec.dat", Bytes(256, 1));
    RandomFile file(store, "rec.dat");
    const struct {
        int record;
        std::string_view get, put;
    } cases[] = {
        {0, err::kBadRecordNumber, err::kBadRecordNumber},
        {-5, err::kBadRecordNumber, err::kBadRecordNumber},
        {16777216, err::kBadRecordNumber, err::kBadRecordNumber},
        {2147483647, err::kBadRecordNumber, err::kBadRecordNumber},
        {16777215, "no error", err::kDiskFull},
        {262145, "no error", err::kDiskFull},  // would end 128 bytes past 32 MB
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { file.getRecord(c.record); }), c.get) << c.record;
        EXPECT_EQ(file.buffer(), Bytes(128, 0)) << c.record;
        EXPECT_EQ(errorOf([&] { file.putRecord(c.record); }), c.put) << c.record;
        EXPECT_EQ(store.bytes("rec.dat"), Bytes(256, 1)) << c.record;
    }
}

// A file the game only reads (the help) is never made; what cannot be read reads as empty.
TEST_F(FilesFixture, AFileOpenedForReadingIsNeverMade) {
    RandomFile missing(store, "h.dat", FileAccess::ReadOnly, report);
    missing.getRecord(1);
    EXPECT_EQ(missing.buffer(), Bytes(128, 0));
    EXPECT_EQ(missing.recordCount(), 0);
    EXPECT_FALSE(store.has("h.dat"));
    EXPECT_EQ(errorOf([&] { missing.putRecord(1); }), err::kBadFileMode);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "h.dat: not found in memory (the game plays on without it)");

    store.putOther("h.dat");
    RandomFile other(store, "h.dat", FileAccess::ReadOnly, report);
    other.getRecord(1);
    EXPECT_EQ(other.buffer(), Bytes(128, 0));
    EXPECT_NE(reports.back().find("memory/h.dat is not a regular file"), std::string::npos) << reports.back();
}

// A record file the host will not make or write: the game plays on without it, the file as it was;
// a full or failing disk is the old machine's error, and the old file stays whole.
TEST_F(FilesFixture, ARecordWriteTheHostRefusesOrCannotDo) {
    const Bytes old = Bytes(256, 3);
    const struct {
        const char* what;
        bool exists;
        std::optional<FileFault> fault;
        bool other;
        std::string_view error;
    } cases[] = {
        {"directory not writable, no file yet", false, FileFault::Denied, false, "no error"},
        {"read-only file", true, FileFault::Denied, false, "no error"},
        {"not a regular file", false, std::nullopt, true, "no error"},
        {"full disk", true, FileFault::Full, false, err::kDiskFull},
        {"failing disk", true, FileFault::Failed, false, err::kDeviceIoError},
    };
    for (const auto& c : cases) {
        MemoryFileStore files;
        reports.clear();
        if (c.exists) files.put("rec.dat", old);
        if (c.other) files.putOther("rec.dat");
        files.failWrites(c.fault);
        RandomFile file(files, "rec.dat", FileAccess::ReadWrite, report);
        file.defineFields({2});
        file.getRecord(2);
        file.lset(0, "new");
        EXPECT_EQ(errorOf([&] { file.putRecord(2); }), c.error) << c.what;
        EXPECT_EQ(files.bytes("rec.dat"), c.exists ? std::optional<Bytes>(old) : std::nullopt) << c.what;
        EXPECT_EQ(files.has("rec.dat"), c.exists || c.other) << c.what;
        if (c.error == "no error") {
            ASSERT_FALSE(reports.empty()) << c.what;
            EXPECT_NE(reports.back().find("(the record is not kept)"), std::string::npos) << reports.back();
        }
    }
}

TEST(IntegerFields, PackLowByteFirstAndUnpack) {
    struct Case {
        int16_t value;
        uint8_t low, high;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{-1, 0xFF, 0xFF}, Case{256, 0, 1},
                         Case{32767, 0xFF, 0x7F}, Case{-32768, 0, 0x80}, Case{1000, 0xE8, 0x03}}) {
        const std::string packed = packInteger(c.value);
        ASSERT_EQ(packed.size(), 2u);
        EXPECT_EQ(static_cast<uint8_t>(packed[0]), c.low) << c.value;
        EXPECT_EQ(static_cast<uint8_t>(packed[1]), c.high) << c.value;
        EXPECT_EQ(unpackInteger(packed + "rest"), c.value);
    }
    EXPECT_EQ(errorOf([] { unpackInteger("x"); }), err::kIllegalFunctionCall);
    EXPECT_EQ(errorOf([] { unpackInteger(""); }), err::kIllegalFunctionCall);
}

TEST_F(FilesFixture, SequentialFileReadsNumbersUntilInputPastEnd) {
    EXPECT_EQ(errorOf([&] { SequentialFile(store, "figures.dat"); }), err::kFileNotFound);
    const std::string text = " 1, 2\r\n-3.5 4E2,\n  ,7\r\n.5\x1A 99";
    store.put("figures.dat", Bytes(text.begin(), text.end()));
    SequentialFile file(store, "figures.dat");
    std::vector<double> values;
    values.reserve(6);
    for (int i = 0; i < 6; ++i) values.push_back(file.readNumber());
    // An empty item between two commas reads as 0; the end-of-file mark ends the numbers.
    EXPECT_EQ(values, (std::vector<double>{1, 2, -3.5, 400, 0, 7}));
    EXPECT_EQ(file.readInteger(), 1);  // .5 rounds half away from zero
    EXPECT_EQ(errorOf([&] { file.readNumber(); }), err::kInputPastEnd);
}

TEST_F(FilesFixture, SequentialFileIsReadOnlyAsFarAsItsNumbersAreTaken) {
    // Numbers across the pieces it is read in, then much more than is ever taken.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i) + ",";
    text += std::string(4 << 20, ' ');
    store.put("figures.dat", Bytes(text.begin(), text.end()));
    SequentialFile file(store, "figures.dat");
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(file.readInteger(), i);
    EXPECT_LT(store.bytesRead(), 32768u);

    store.putOther("figures.dat");
    EXPECT_EQ(errorOf([&] { SequentialFile(store, "figures.dat"); }), err::kFileNotFound);
}

TEST_F(FilesFixture, PictureFilesGiveAtMostAScreenWhateverTheHeaderSays) {
    EXPECT_EQ(errorOf([&] { readPictureFile(store, "map.pic"); }), err::kFileNotFound);
    // A whole picture, whatever its header's length, is loaded without a word.
    store.put("odd.pic", {0xFD, 0x34, 0x12, 0x10, 0x00, 0x03, 0x00, 9, 8, 7});
    EXPECT_EQ(readPictureFile(store, "odd.pic", report), (Bytes{9, 8, 7}));
    // A file of its header or less has no data; one byte more is one byte of screen.
    for (const size_t size : {0u, 1u, 7u}) {
        store.put("short.pic", Bytes(size, 0xFD));
        EXPECT_EQ(readPictureFile(store, "short.pic"), Bytes{}) << size;
    }
    store.put("short.pic", Bytes(8, 0xFD));
    EXPECT_EQ(readPictureFile(store, "short.pic"), Bytes{0xFD});

    const uint64_t before = store.bytesRead();
    store.put("big.pic", Bytes(7 + (1 << 20), 5));
    EXPECT_EQ(readPictureFile(store, "big.pic").size(), 16384u);
    EXPECT_EQ(store.bytesRead() - before, 7u + 16384u);

    Bytes screen(16384);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7);
    const Bytes file = pictureFileBytes(screen.data(), screen.size());
    ASSERT_EQ(file.size(), 16391u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 7), (Bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
    store.put("temp.pic", file);
    EXPECT_EQ(readPictureFile(store, "temp.pic", report), screen);
    EXPECT_EQ(reports, std::vector<std::string>{});
}

// The help's saved screen: written without being flushed to the disk, and kept in memory when it
// cannot be written at all, so that loading it gives the screen back and the game goes on.
TEST(SavedPictures, AScreenThatCannotBeWrittenIsKeptInMemory) {
    for (const std::optional<FileFault> fault :
         {std::optional<FileFault>{}, std::optional{FileFault::Full}, std::optional{FileFault::Denied},
          std::optional{FileFault::Failed}}) {
        test::FakeHost host;
        Machine m(host);
        host.store.failWrites(fault);
        m.pokeScreen(0, 0xAB);
        m.pokeScreen(16383, 0xCD);
        m.savePicture("temp.pic");
        m.savePicture("temp.pic");
        EXPECT_EQ(host.store.durableWrites(), 0);
        EXPECT_EQ(host.store.has("temp.pic"), !fault);
        EXPECT_EQ(host.reports.size(), fault ? 1u : 0u);  // said once
        m.clearScreen();
        m.loadPicture("temp.pic");
        EXPECT_EQ(m.display().memory()[0], 0xAB);
        EXPECT_EQ(m.display().memory()[16383], 0xCD);
    }
}

}  // namespace
}  // namespace bm
