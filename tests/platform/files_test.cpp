#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "fake_host.h"
#include "platform/errors.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& e) {
        return e.message;
    }
    return "no error";
}

struct FilesFixture : ::testing::Test {
    test::TempDir dir;
    test::DirectoryMap map{dir.path};
};

TEST_F(FilesFixture, RandomFileIsCreatedEmptyAndReadsZerosPastTheEnd) {
    RandomFile file(map, "rec.dat");
    EXPECT_TRUE(fs::exists(dir.path / "rec.dat"));
    EXPECT_EQ(fs::file_size(dir.path / "rec.dat"), 0u);
    EXPECT_EQ(file.buffer(), std::vector<uint8_t>(128, 0));
    EXPECT_EQ(file.recordCount(), 0);

    writeBytes(dir.path / "rec.dat", std::vector<uint8_t>(256, 7));
    EXPECT_EQ(file.recordCount(), 2);
    writeBytes(dir.path / "rec.dat", std::vector<uint8_t>(200, 7));  // a record and a half
    EXPECT_EQ(file.recordCount(), 2);
    file.getRecord(2);
    std::vector<uint8_t> expected(128, 0);
    std::fill(expected.begin(), expected.begin() + 72, 7);
    EXPECT_EQ(file.buffer(), expected);
    file.getRecord(3);
    EXPECT_EQ(file.buffer(), std::vector<uint8_t>(128, 0));
    EXPECT_THROW(file.getRecord(0), PlatformError);
}

TEST_F(FilesFixture, FieldsAlignPadAndCut) {
    RandomFile file(map, "f.dat");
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
        RandomFile file(map, "rec.dat");
        file.defineFields({2, 25});
        file.lset(0, packInteger(1234));
        file.lset(1, "Tom");
        file.putRecord(2);
    }
    std::vector<uint8_t> bytes = readBytes(dir.path / "rec.dat");
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128), std::vector<uint8_t>(128, 0));
    EXPECT_EQ(bytes[128], 1234 & 0xFF);
    EXPECT_EQ(bytes[129], 1234 >> 8);
    EXPECT_EQ(bytes[130], 'T');
    EXPECT_EQ(bytes[154], ' ');
    EXPECT_EQ(bytes[155], 0);

    RandomFile again(map, "rec.dat");
    again.defineFields({2, 25});
    again.getRecord(2);
    EXPECT_EQ(unpackInteger(again.field(0)), 1234);
    EXPECT_EQ(again.field(1), "Tom" + std::string(22, ' '));
    again.putRecord(1);
    EXPECT_EQ(readBytes(dir.path / "rec.dat").size(), 256u);
    EXPECT_FALSE(fs::exists(dir.path / "rec.dat.tmp"));
}

TEST_F(FilesFixture, ReadsFromTheDataDirectoryAndWritesOnlyToTheWritableOne) {
    test::TempDir data;
    std::vector<uint8_t> original(256, 'h');
    writeBytes(data.path / "h.dat", original);
    const test::DirectoryMap both(dir.path, data.path);

    RandomFile file(both, "h.dat");
    EXPECT_FALSE(fs::exists(dir.path / "h.dat"));  // found, so nothing is created
    file.getRecord(1);
    EXPECT_EQ(file.buffer(), std::vector<uint8_t>(128, 'h'));
    file.defineFields({1});
    file.lset(0, "X");
    file.putRecord(2);
    EXPECT_EQ(readBytes(data.path / "h.dat"), original);
    std::vector<uint8_t> expected = original;
    expected[128] = 'X';
    EXPECT_EQ(readBytes(dir.path / "h.dat"), expected);

    RandomFile created(both, "rec.dat");  // missing everywhere: created in the writable one only
    EXPECT_TRUE(fs::exists(dir.path / "rec.dat"));
    EXPECT_FALSE(fs::exists(data.path / "rec.dat"));
}

TEST_F(FilesFixture, FailedWriteLeavesTheOldFileWhole) {
    std::vector<uint8_t> old(256);
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i);
    writeBytes(dir.path / "rec.dat", old);
    RandomFile file(map, "rec.dat");
    file.defineFields({128});
    file.lset(0, std::string(128, 'n'));

    // No file may grow past 200 bytes: the new 384-byte file cannot be written.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = errorOf([&] { file.putRecord(3); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, err::kDiskFull);
    EXPECT_EQ(readBytes(dir.path / "rec.dat"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
              1);  // no temporary left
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
    EXPECT_EQ(errorOf([&] { SequentialFile(map, "figures.dat"); }), err::kFileNotFound);
    const std::string text = " 1, 2\r\n-3.5 4E2,\n  ,7\r\n.5\x1A 99";
    writeBytes(dir.path / "figures.dat", std::vector<uint8_t>(text.begin(), text.end()));
    SequentialFile file(map, "figures.dat");
    std::vector<double> values;
    values.reserve(6);
    for (int i = 0; i < 6; ++i) values.push_back(file.readNumber());
    // An empty item between two commas reads as 0; the end-of-file mark ends the numbers.
    EXPECT_EQ(values, (std::vector<double>{1, 2, -3.5, 400, 0, 7}));
    EXPECT_EQ(file.readInteger(), 1);  // .5 rounds half away from zero
    EXPECT_EQ(errorOf([&] { file.readNumber(); }), err::kInputPastEnd);
}

TEST_F(FilesFixture, PictureFilesCopyTheDataWhateverTheHeaderSays) {
    EXPECT_EQ(errorOf([&] { readPictureFile(map, "map.pic"); }), err::kFileNotFound);

    std::vector<uint8_t> odd = {0xFD, 0x34, 0x12, 0x10, 0x00, 0x03, 0x00, 9, 8, 7};
    writeBytes(dir.path / "odd.pic", odd);
    EXPECT_EQ(readPictureFile(map, "odd.pic"), (std::vector<uint8_t>{9, 8, 7}));

    std::vector<uint8_t> big(7 + 20000, 5);
    writeBytes(dir.path / "big.pic", big);
    EXPECT_EQ(readPictureFile(map, "big.pic").size(), 16384u);

    std::vector<uint8_t> screen(16384);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7);
    writePictureFile(dir.path / "temp.pic", screen.data(), screen.size());
    const std::vector<uint8_t> written = readBytes(dir.path / "temp.pic");
    ASSERT_EQ(written.size(), 16391u);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 7),
              (std::vector<uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
    EXPECT_EQ(readPictureFile(map, "temp.pic"), screen);
}

}  // namespace
}  // namespace bm
