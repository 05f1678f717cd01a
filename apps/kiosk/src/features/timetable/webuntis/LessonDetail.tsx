// The details of one lesson of the WebUntis widget, over the board.
import type { WebuntisLesson } from "@pellora/contracts";

import { Button, Modal } from "../../../ui";
import { DialogCloseButton } from "../DialogCloseButton";
import { changeText, lessonLabel, longDate, timeRange } from "./format";

export function LessonDetail({ lesson, onClose }: { lesson: WebuntisLesson; onClose: () => void }) {
  const label = lessonLabel(lesson);
  const lines: [string, string][] = [["Zeit", `${timeRange(lesson)} Uhr, ${longDate(lesson.date)}`]];
  if (lesson.lessonNumber) lines.push(["Stunde", String(lesson.lessonNumber)]);
  lines.push(["Fach", lesson.subject || "-"]);
  if (lesson.topic) lines.push(["Thema", lesson.topic]);
  lines.push(["Lehrer", lesson.teacherName || lesson.teacher || "-"]);
  lines.push(["Ort", lesson.roomName || lesson.room || "-"]);
  if (lesson.change) {
    const text = changeText(lesson.change, lesson.change.kind);
    lines.push(["Änderung", lesson.change.info ? `${text} - ${lesson.change.info}` : text]);
  }
  return (
    <Modal
      aria-label={label}
      onEscape={onClose}
      onBackdropPress={onClose}
      backdropTestId="webuntis-lesson-detail-backdrop"
      backdropClassName="bg-slate-950/50 p-6"
      className="max-w-lg border-0 shadow-2xl"
    >
      <div className="flex items-start justify-between gap-4">
        <h2 className="text-2xl font-bold text-slate-950">{label}</h2>
        <DialogCloseButton testId="webuntis-lesson-detail-close" onClose={onClose} />
      </div>
      <dl className="mt-4 grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 text-lg">
        {lines.map(([term, value]) => (
          <div key={term} className="contents">
            <dt className="font-semibold text-slate-500">{term}</dt>
            <dd className="text-slate-950">{value}</dd>
          </div>
        ))}
      </dl>
      <div className="mt-6 flex justify-end">
        <Button type="button" data-testid="webuntis-lesson-detail-done" onClick={onClose}>
          Schliessen
        </Button>
      </div>
    </Modal>
  );
}
