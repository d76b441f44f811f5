/*
 * Passes the steps of the details request on to the details window, adding the main window to
 * place it over, the language for the caption and the words for a partial reply.
 */
#include "app/DetailsWindowView.h"

#include "app/Lang.h"
#include "ui/Pls.h"

namespace vistral::app {

DetailsWindowView::DetailsWindowView(ui::Tplrs& window, const QWidget& mainWindow,
                                     std::function<bool()> russian)
    : window_(window), main_(mainWindow), russian_(std::move(russian)) {}

bool DetailsWindowView::IsShown() const {
    return window_.isVisible();
}

void DetailsWindowView::ResetDisplay() {
    window_.ResetDisplay();
}

void DetailsWindowView::ClearValues() {
    window_.EmptyValueLabels();
}

void DetailsWindowView::SetServerCaption(const QString& serverName) {
    // The language is asked for at each call, so a switch shows in the next caption.
    window_.SetServerCaption(russian_(), serverName);
}

void DetailsWindowView::ShowOverMain() {
    window_.ShowOver(&main_);
}

void DetailsWindowView::Show(const std::vector<DetailsRow>& cells, const DetailsSummary& summary,
                             bool partial, const QString& gameNote) {
    window_.ShowDetails(cells, summary, gameNote);
    // Set at each showing: a whole reply passes an empty text in place of an earlier partial one's
    // note.
    window_.SetCaptionNote(partial ? Texts().sPartialReply : QString());
}

}  // namespace vistral::app
