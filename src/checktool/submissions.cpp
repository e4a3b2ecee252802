/*
 * Turns ANSWER paths into submissions. readSubmission folds every path into one submission, named
 * by the paths joined with blanks. readBatch makes one submission per subfolder or .answers file
 * of each folder. addPath sends a folder's files, or a single file, to addFile, which reads either
 * one answer or an .answers file's answers and notes. dropSecondAnswers then keeps only the first
 * answer to each exercise in reading order, so the order of the paths and of the sorted folder
 * entries decides which answer is checked.
 */
#include "checktool/submissions.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "checktool/check_error.h"
#include "checktool/whole_file.h"

namespace fs = std::filesystem;

namespace {

bool isAnswersFile(const fs::path& path) { return path.extension() == ".answers"; }

void addFile(Submission& submission, const fs::path& path,
             const std::optional<std::string>& exercise) {
  const std::string shown = path.generic_string();
  const std::string text = readWholeFile(shown);
  if (!isAnswersFile(path)) {
    Answer answer;
    // Given an exercise, every plain file is taken as an answer to it, whatever the file's name.
    answer.exercise = exercise ? *exercise : exerciseOfFileName(shown);
    answer.query = queryOfInputFile(text);
    answer.path = shown;
    answer.line = 1;
    submission.answers.push_back(std::move(answer));
    return;
  }
  AnswersFile file = readAnswers(text, shown);
  for (Answer& answer : file.answers) {
    if (exercise && answer.exercise != *exercise) continue;
    submission.answers.push_back(std::move(answer));
  }
  for (std::string& note : file.notes) submission.notes.push_back(std::move(note));
}

// The *.txt and *.answers files of a folder, by name.
std::vector<fs::path> answerFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // Its error_code form does not throw on a failed listing; the error is checked once the loop
  // ends. Subfolders are not entered.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const fs::path& path = entry.path();
    if (entry.is_regular_file() && (path.extension() == ".txt" || isAnswersFile(path)))
      files.push_back(path);
  }
  if (error) throw CheckError("cannot read " + folder.generic_string());
  // Sorting makes the order of the files, and so which answer counts as first, independent of the
  // order in which the folder lists its entries.
  std::sort(files.begin(), files.end());
  return files;
}

void addPath(Submission& submission, const fs::path& path,
             const std::optional<std::string>& exercise) {
  if (fs::is_directory(path)) {
    for (const fs::path& file : answerFilesIn(path)) addFile(submission, file, exercise);
  } else if (fs::exists(path)) {
    addFile(submission, path, exercise);
  } else {
    throw CheckError("no file or folder " + path.generic_string());
  }
}

// Keeps the first answer to each exercise, and notes the later ones: one
// note per file and exercise, at the first of them there, with how many
// more that file holds.
void dropSecondAnswers(Submission& submission) {
  std::map<std::string, std::size_t> first;  // exercise: index in kept
  std::vector<Answer> kept;
  struct Dropped {
    // Points into submission.answers, which stays in place until it is replaced at the end.
    const Answer* answer;
    std::size_t more;
  };
  std::map<std::pair<std::string, std::string>, Dropped> dropped;  // (path, exercise)
  // The map is ordered by key, so order keeps the notes in the order the answers were read.
  std::vector<std::pair<std::string, std::string>> order;
  for (const Answer& answer : submission.answers) {
    if (first.contains(answer.exercise)) {
      const auto key = std::make_pair(answer.path, answer.exercise);
      // Only the first dropped answer of each file and exercise is stored; later ones only raise
      // its count.
      const auto [found, added] = dropped.try_emplace(key, Dropped{&answer, 0});
      if (added) {
        order.push_back(key);
      } else {
        ++found->second.more;
      }
    } else {
      first.emplace(answer.exercise, kept.size());
      kept.push_back(answer);
    }
  }
  for (const auto& key : order) {
    const Dropped& d = dropped.at(key);
    std::string note = placeOf(*d.answer) + ": a second answer to " + d.answer->exercise +
                       " is not checked: the first one is, at " +
                       placeOf(kept[first.at(d.answer->exercise)]);
    if (d.more > 0) {
      note += d.more == 1 ? "; nor is 1 more answer to "
                          : "; nor are " + std::to_string(d.more) + " more answers to ";
      note += d.answer->exercise + " in " + d.answer->path;
    }
    submission.notes.push_back(std::move(note));
  }
  // Replaced only after the notes are built, because each Dropped points into the old answers.
  submission.answers = std::move(kept);
}

}  // namespace

Submission readSubmission(const std::vector<std::string>& paths,
                          const std::optional<std::string>& exercise) {
  Submission submission;
  for (const std::string& path : paths) {
    if (!submission.name.empty()) submission.name += " ";
    submission.name += path;
    addPath(submission, path, exercise);
  }
  dropSecondAnswers(submission);
  return submission;
}

std::vector<Submission> readBatch(const std::vector<std::string>& folders,
                                  const std::optional<std::string>& exercise) {
  std::vector<Submission> submissions;
  for (const std::string& folder : folders) {
    if (!fs::is_directory(folder)) throw CheckError("no folder " + folder);
    std::vector<fs::path> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      // Subfolders and .answers files each become a submission; loose .txt files in the folder are
      // ignored.
      if (entry.is_directory() || (entry.is_regular_file() && isAnswersFile(entry.path())))
        entries.push_back(entry.path());
    }
    if (error) throw CheckError("cannot read " + folder);
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      Submission submission;
      submission.name = entry.generic_string();
      addPath(submission, entry, exercise);
      dropSecondAnswers(submission);
      submissions.push_back(std::move(submission));
    }
  }
  return submissions;
}
