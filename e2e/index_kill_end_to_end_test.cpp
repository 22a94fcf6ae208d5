// build/vexa killed with SIGKILL at random moments of its index update (an import into 100,000
// records, a batch of three into 200,000), as a machine that loses power or a program ended from
// the task manager: the system stops its writes wherever they are. After each kill the next
// start (vexa-index repair --write) finds the index the old file or the new one, byte for byte;
// before it, vexa-index check reports an update that was cut. Linux only: the kills land at
// chosen microseconds of the update, which a program under Wine, slow to start and writing
// through the Wine server, does not keep to.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "index/index_record.h"
#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::ReadBytes;
using test::SampleHost;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Records "B0000001", "B0000002", ...: every program of the sample host sorts before them, so an
// import moves every one of them.
std::string StoredIndex(int records) {
  std::string index;
  index.reserve(static_cast<std::size_t>(records) * kIndexRecordSize);
  for (int i = 1; i <= records; ++i) {
    IndexRecord record;
    record.EntryName = "B" + std::to_string(10000000 + i).substr(1);
    record.EntryDescription = "stored";
    record.EntryDate = "01/02/03";
    const IndexRecordBytes bytes = EncodeIndexRecord(record);
    index.append(bytes.begin(), bytes.end());
  }
  return index;
}

class IndexKillEndToEndTest : public ::testing::Test {
 protected:
  // Starts a program of the build on the scratch host without a display; its process id.
  pid_t Start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SampleHost::Built(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string prefix = sample_.prefix().string();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("WINEPREFIX", prefix.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      std::vector<char*> pointers;
      pointers.reserve(argv.size() + 1);
      for (std::string& arg : argv) pointers.push_back(arg.data());
      pointers.push_back(nullptr);
      if (freopen("/dev/null", "w", stdout) == nullptr ||
          freopen("/dev/null", "w", stderr) == nullptr) {
        _exit(126);
      }
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    return pid;
  }
  // Runs it to its end: its exit status (-1 when it did not exit).
  int Run(const std::string& program, const std::vector<std::string>& args) {
    int status = 0;
    if (waitpid(Start(program, args), &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  void Reset(const std::string& index) {
    WriteBytes(sample_.ini(), ini_);
    WriteBytes(sample_.index(), index);
    fs::remove(Redo());
  }

  fs::path Redo() const { return sample_.index().parent_path() / ".INDICE.PRG.redo"; }

  // When, after the start, an import's redo record was there: from the first time it was seen
  // to the first time it was gone again.
  struct UpdateTime {
    Clock::duration seen{};
    Clock::duration gone{};
  };

  // Runs the import of args to its end (at most 20 s), watching for its redo record.
  UpdateTime TimeOfTheUpdate(const std::vector<std::string>& args) {
    const auto started = Clock::now();
    const pid_t pid = Start("vexa", args);
    bool seen = false;
    UpdateTime time;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 &&
           Clock::now() - started < std::chrono::seconds(20)) {
      const bool there = fs::exists(Redo());
      if (!seen && there) time.seen = Clock::now() - started;
      if (seen && !there && time.gone == Clock::duration{}) time.gone = Clock::now() - started;
      seen = seen || there;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(seen) << "the update was not seen";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 6);  // no editor without a display
    return time;
  }

  // Starts the import of args and waits (at most 20 s) until its redo record is in place, then
  // a random part of the time the update took in the timed run: the moment to kill it inside
  // its writes into the index, however long the program took to get there on a busy machine.
  // Gives the running import's pid, or 0 when it ended (and was waited for) before that.
  pid_t StartAndWaitIntoTheUpdate(const std::vector<std::string>& args, long long within_us,
                                  std::mt19937& random) {
    const auto started = Clock::now();
    const pid_t pid = Start("vexa", args);
    int status = 0;
    while (!fs::exists(Redo()) && Clock::now() - started < std::chrono::seconds(20)) {
      if (waitpid(pid, &status, WNOHANG) != 0) return 0;  // ended: the kill finds it done
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, std::max(0LL, within_us))(random)));
    return pid;
  }

  // Kills the import of args at random moments around its index update (at most `rounds` kills,
  // and no more than 60 s of them), and checks each time what the next start finds. Every other
  // moment is drawn from a window that follows the update, whatever the machine's load: a kill
  // that found the index untouched (the old one, no redo record) moves the window's start up to
  // it, one that found the update done (the new one, no redo record) its end down to it. The
  // others fall inside the writes into the index, once its redo record is in place. Returns how
  // many kills left an update to finish.
  int KillAtRandom(const std::vector<std::string>& args, const std::string& old_index, int rounds) {
    Reset(old_index);
    const UpdateTime update = TimeOfTheUpdate(args);
    const auto in_us = [](Clock::duration d) {
      return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    };
    const std::string new_index = ReadBytes(sample_.index());
    EXPECT_NE(new_index, old_index);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    long long first = 0;
    long long last = 2 * in_us(update.gone) + 1000;
    int cut = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < rounds && Clock::now() < deadline; ++round) {
      Reset(old_index);
      const bool inside = round % 2 == 1;
      const long long moment =
          inside ? last : std::uniform_int_distribution<long long>(first, last)(random);
      const pid_t pid =
          inside ? StartAndWaitIntoTheUpdate(args, in_us(update.gone - update.seen), random)
                 : Start("vexa", args);
      if (!inside) std::this_thread::sleep_for(std::chrono::microseconds(moment));
      if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
      }
      const std::string killed = ReadBytes(sample_.index());
      if (fs::exists(Redo())) {
        ++cut;
        EXPECT_EQ(Run("vexa-index", {"check"}), 1);  // "Pending: an update was cut ..."
      } else if (inside) {
        // The window follows only the kills that were timed from the start.
      } else if (killed == old_index) {
        first = std::max(first, moment);
      } else if (killed == new_index) {
        last = std::min(last, moment);
      }
      if (last - first < 1000) {  // a window closed by the noise of the timing opens again
        first = std::max(0LL, first - 5000);
        last += 5000;
      }
      EXPECT_EQ(Run("vexa-index", {"repair", "--write"}), 0);
      const std::string after = ReadBytes(sample_.index());
      EXPECT_TRUE(after == old_index || after == new_index)
          << "round " << round << ": " << after.size() << " bytes";
      EXPECT_FALSE(fs::exists(Redo()));
    }
    return cut;
  }

  SampleHost sample_;
  std::string ini_ = ReadBytes(sample_.ini());
};

TEST_F(IndexKillEndToEndTest, AnImportKilledAnywhereLeavesTheOldOrTheNewIndex) {
  const int cut = KillAtRandom({"3BRACKET"}, StoredIndex(100000), 60);
  std::cout << cut << " of the kills left an update to finish\n";
  EXPECT_GT(cut, 0);  // some kills landed inside the update
}

TEST_F(IndexKillEndToEndTest, ABatchKilledAnywhereLeavesTheOldOrTheNewIndex) {
  const fs::path list = sample_.scratch() / "job.lst";
  WriteBytes(list, "3BRACKET\r\n1FLANGE\r\n7\r\n");
  const int cut = KillAtRandom({"@" + list.string()}, StoredIndex(200000), 60);
  std::cout << cut << " of the kills left an update to finish\n";
  EXPECT_GT(cut, 0);
}

}  // namespace
}  // namespace vexa
