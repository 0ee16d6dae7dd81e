#include "app/results_report.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <numeric>

#include "analysis/textgrid.h"
#include "core/side.h"

namespace lemtaro {

std::vector<report_session> report_sessions(const study_results& results) {
  std::vector<report_session> pages;
  for (const session_results& s : results.sessions) {
    report_session page;
    page.subject = s.subject;
    page.date = s.date;
    page.list = s.list;
    page.session_log = s.session_log;
    for (const std::string& rater : s.raters) {
      page.raters += (page.raters.empty() ? "" : "、") + rater;
    }
    page.items_shown = s.items_shown;
    page.takes = s.takes;
    page.scored = s.scored;
    page.correct = s.correct;
    page.cues = s.cues;
    page.self_corrections = s.self_corrections;
    for (const code_count& count : s.per_code) page.per_code.emplace_back(count.label, count.count);
    page.median_latency_ms = s.correct_latency_median_ms;
    page.mean_latency_ms = s.correct_latency_mean_ms;
    for (const take_result& take : s.items) {
      page.items.push_back({take.shown, take.itemno, side_letter(take.side), take.word,
                            take.scored ? take.code : "", take.scored ? take.label : "",
                            take.latency_ms});
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<std::string> write_results_report(const study_results& results,
                                              const std::string& folder) {
  // QPdfWriter draws text, and text needs a Qt application with a platform;
  // `lemtaro --export` has none, and may run where there is no display.
  std::unique_ptr<QGuiApplication> own_application;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "lemtaro";
    static char* argv[] = {name, nullptr};
    own_application = std::make_unique<QGuiApplication>(argc, argv);
  }
  const std::string pdf = results_report_pdf(report_sessions(results), LEMTARO_VERSION);
  for (int number = 1;; ++number) {
    const std::string path =
        folder + "/report" + (number == 1 ? std::string() : "_" + std::to_string(number)) + ".pdf";
    if (write_new_file(path, pdf)) return {path};
  }
}

}  // namespace lemtaro
