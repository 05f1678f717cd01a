import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";

import { TaskStarsInput } from "../../../src/features/tasks/TaskStarsInput";

afterEach(cleanup);

it("the row variant offers 0 to 3 with the current one pressed", () => {
  const onChange = vi.fn();
  render(<TaskStarsInput value={2} onChange={onChange} variant="buttons" />);
  const buttons = screen.getAllByTestId("task-stars-input");
  expect(buttons.map((b) => [b.textContent, b.getAttribute("aria-pressed")])).toEqual([
    ["0", "false"],
    ["1", "false"],
    ["2", "true"],
    ["3", "false"],
  ]);
  fireEvent.click(buttons[0]!);
  expect(onChange).toHaveBeenCalledWith(0);
});

it.each([
  ["cycle", 1],
  ["buttons", 4],
] as const)("the %s variant disables all its %i buttons", (variant, count) => {
  const onChange = vi.fn();
  render(<TaskStarsInput value={3} onChange={onChange} variant={variant} disabled />);
  const buttons = screen.getAllByRole("button") as HTMLButtonElement[];
  expect(buttons).toHaveLength(count);
  for (const b of buttons) fireEvent.click(b);
  expect(buttons.every((b) => b.disabled)).toBe(true);
  expect(onChange).not.toHaveBeenCalled();
});

it("the cycle variant goes from 3 back to 0", () => {
  const onChange = vi.fn();
  render(<TaskStarsInput value={3} onChange={onChange} />);
  fireEvent.click(screen.getByTestId("task-stars-cycle-button"));
  expect(onChange).toHaveBeenCalledWith(0);
});
