// The UI events the stand-in pushes on /ws: one per change, in the form the front end reads.
import { randomUUID } from "node:crypto";

import { UiEvent } from "@pellora/contracts";

export type UiEventSink = (event: UiEvent) => void;

/** Builds each event, checks it against the shared record and hands it to every open /ws client. */
export class UiEventHub {
  private sink: UiEventSink = () => undefined;

  constructor(
    private readonly familyId: () => string | null,
    private readonly now: () => number = Date.now,
  ) {}

  /** Where events go; the server connects its /ws clients here. */
  connect(sink: UiEventSink): void {
    this.sink = sink;
  }

  /** Sends an event made elsewhere (the vision socket's relay), checked against the shared record. */
  forward(event: unknown): UiEvent {
    const checked = UiEvent.parse(event);
    this.sink(checked);
    return checked;
  }

  publish(name: string, payload?: unknown, actorUserId: string | null = null): UiEvent {
    const event = UiEvent.parse({
      id: randomUUID(),
      name,
      occurredAt: new Date(this.now()).toISOString(),
      familyId: this.familyId(),
      actorUserId,
      ...(payload === undefined ? {} : { payload }),
    });
    this.sink(event);
    return event;
  }
}
