#include "core/VersionLabels.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv::core {

namespace detail {

// The labels attached to one component, and the component's own OnChange
// handler. Owned by the handler that wraps it: it ends with the component
// (or with a new OnChange), and then tells its labels.
struct VersionLabelLink {
  std::vector<TCustomVersionInfoLabel*> labels;
  std::function<void(TAppVersionInfo*)> previous;

  VersionLabelLink() = default;
  VersionLabelLink(const VersionLabelLink&) = delete;
  VersionLabelLink& operator=(const VersionLabelLink&) = delete;
  ~VersionLabelLink() {
    std::vector<TCustomVersionInfoLabel*> removed;
    removed.swap(labels);
    for (TCustomVersionInfoLabel* label : removed) label->VersionInfoRemoved();
  }

  bool Has(TCustomVersionInfoLabel* label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }

  // The component's data changed: the labels in attachment order, then the
  // component's own handler. A label may detach, or OnChange be replaced,
  // while they refresh, so the link is kept alive and the list copied.
  static void Changed(std::shared_ptr<VersionLabelLink> keep, TAppVersionInfo* sender) {
    const std::vector<TCustomVersionInfoLabel*> attached = keep->labels;
    for (TCustomVersionInfoLabel* label : attached)
      if (keep->Has(label)) label->VersionInfoChanged();
    if (keep->previous) keep->previous(sender);
  }
};

namespace {

struct LinkHook {
  std::shared_ptr<VersionLabelLink> link;

  void operator()(TAppVersionInfo* sender) const { VersionLabelLink::Changed(link, sender); }
};

std::shared_ptr<VersionLabelLink> LinkOf(TAppVersionInfo& info) {
  if (const LinkHook* hook = info.OnChange.target<LinkHook>()) return hook->link;
  auto link = std::make_shared<VersionLabelLink>();
  link->previous = std::move(info.OnChange);
  info.OnChange = LinkHook{link};
  return link;
}

}  // namespace
}  // namespace detail

TCustomVersionInfoLabel::TCustomVersionInfoLabel(void* owner) : owner_(owner) {}

TCustomVersionInfoLabel::~TCustomVersionInfoLabel() { Detach(); }

void TCustomVersionInfoLabel::Detach() {
  if (auto link = link_.lock()) {
    auto& labels = link->labels;
    labels.erase(std::remove(labels.begin(), labels.end(), this), labels.end());
  }
  link_.reset();
  versionInfo_ = nullptr;
}

void TCustomVersionInfoLabel::SetVersionInfo(TAppVersionInfo* value) {
  if (value == versionInfo_) return;
  Detach();
  if (value) {
    std::shared_ptr<detail::VersionLabelLink> link = detail::LinkOf(*value);
    if (!link->Has(this)) link->labels.push_back(this);
    link_ = link;
    versionInfo_ = value;
  }
  UpdateLabelContent();
}

void TCustomVersionInfoLabel::SetDesigning(bool value) {
  if (value == designing_) return;
  designing_ = value;
  UpdateLabelContent();
}

std::string TCustomVersionInfoLabel::GetVersionLabelText() const { return {}; }

std::string TCustomVersionInfoLabel::GetLabelText() const {
  if (versionInfo_) {
    std::string text = GetVersionLabelText();
    if (text.empty() && designing_) text = "(No VersionInfo data)";
    return text;
  }
  return designing_ ? "(Assign VersionInfo property)" : std::string();
}

void TCustomVersionInfoLabel::UpdateLabelContent() {
  if (OnTextChanged) OnTextChanged(this);
}

void TCustomVersionInfoLabel::VersionInfoChanged() { UpdateLabelContent(); }

void TCustomVersionInfoLabel::VersionInfoRemoved() {
  link_.reset();
  versionInfo_ = nullptr;
  UpdateLabelContent();
}

void TVersionInfoGenericLabel::SetStringEntry(const std::string& value) {
  stringEntry_ = value;
  UpdateLabelContent();
}

std::string TVersionInfoGenericLabel::GetVersionLabelText() const {
  if (stringEntry_.empty()) return "(Undefined generic entry)";
  return VersionInfo()->QueryStringValue(stringEntry_);
}

}  // namespace qv::core
